// What the 3D view draws, computed without any toolkit from the same PreviewResult the top
// view shows: every triangle of the mesh with its own three corners, coloured and lit (flat,
// one brightness per triangle, so that each slope reads as one tone), the verge's rows as
// lines, and where the branch end arrows stand. Heights may be exaggerated for flat verges.
#pragma once

#include "view/OrbitCamera.h"
#include "view/Palette.h"
#include "view/PreviewModel.h"

#include <cstddef>
#include <vector>

namespace kw {

// A colour with channels 0..1.
struct SceneColour {
    float r = 0, g = 0, b = 0;
};

struct ScenePalette {
    SceneColour road;
    SceneColour vergeLow, vergeHigh; // the verge's lowest and highest points; between them by height
    SceneColour warning;             // triangles that face down (folds), unlit
};

// A palette colour with channels 0..1, as OpenGL takes it.
SceneColour sceneColour(Rgb c);
// The 3D view's colours of `palette`: those of the top view.
ScenePalette scenePalette(const Palette &palette = kPalette);

// One corner of a drawn triangle, as the vertex buffer holds it.
struct SceneVertex {
    float x, y, z;
    float r, g, b;
};

struct SceneArrow {
    int branch = 0;   // 1..n
    Vec3 at{};        // middle of the branch end
    Vec3 direction{}; // unit, level, out of the crossing
};

// Where a connector shows its direction of travel.
struct SceneHeading {
    Vec3 at{};        // on the connector, halfway along it
    Vec3 direction{}; // unit, level
};

struct Scene3D {
    // Three vertices per triangle. The triangles that face up come first; the down-facing ones
    // from `firstWarningVertex` on, to be drawn over whatever lies in the same plane.
    std::vector<SceneVertex> surface;
    std::size_t firstWarningVertex = 0;
    // Pairs of points (x, y, z each): the verge's rows, vertex to vertex.
    std::vector<float> rowLines;
    std::vector<SceneArrow> arrows; // branch order
    // With the splines on: pairs of points (x, y, z each), each connector point to point, and
    // one heading per connector, in the order of the connectors.
    std::vector<float> connectorLines;
    std::vector<SceneHeading> connectorHeadings;
    MeshBounds bounds; // of the drawn points (heights exaggerated), origin included
};

// The heights the view offers: as built, doubled, five times.
inline constexpr double kHeightScales[] = {1, 2, 5};

// Light from the north-west, 45 degrees above the horizon (the map maker's hill shading);
// unit vector towards the light.
Vec3 sceneLightDirection();
// Brightness of a surface with unit normal `n` relative to level ground: exactly 1 for level
// ground, so that the road shows its top-view colour; above 1 turned towards the light, below
// turned away. Either side of a surface is lit alike.
double sceneShade(Vec3 n);

// Builds the scene of `r` (empty when r has no picture) with heights multiplied by
// `heightScale` (> 0; the road's level y = 0 stays).
Scene3D buildScene(const PreviewResult &r, double heightScale, const ScenePalette &palette);

} // namespace kw
