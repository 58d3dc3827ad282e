// What the 3D view needs of its scenes besides drawing them, the same in every window: the
// scene at the chosen height, the camera fitted to it, and the point under a pixel.
#pragma once

#include "view/OrbitCamera.h"
#include "view/Scene3D.h"

namespace kw {

// What one notch of the mouse wheel zooms by.
inline constexpr double kWheelZoomStep = 1.2;

// The scene of `scenes` drawn at `heightScale` (one of kHeightScales); an empty one when there
// is none.
const Scene3D &sceneAtHeight(const SceneSet *scenes, double heightScale);

// The whole of `scene` in `camera`'s view from its current direction, arrows and numbers
// included where the scene has drawn points.
void fitScene(OrbitCamera &camera, const Scene3D &scene);

// The point of `scene` under the widget pixel (x, y) as `camera` shows it, which a zoom keeps
// in place: the nearest drawn triangle, else the ground, unless that lies so far off towards
// the horizon that zooming about it would throw the crossing out of view, else the point at
// the target's depth.
Vec3 scenePointUnder(const Scene3D &scene, const OrbitCamera &camera, double x, double y);

} // namespace kw
