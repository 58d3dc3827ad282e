/*
 * Looks up scenes built beforehand, one per height scale, and finds the point under a pixel by
 * testing a ray against the surface triangles one by one.
 */
#include "view/SceneView.h"

#include "view/Arrows.h"

#include <cmath>
#include <cstddef>
#include <iterator>
#include <limits>

namespace kw {

const Scene3D &sceneAtHeight(const SceneSet *scenes, double heightScale) {
    // Static, so the returned reference outlives the call; a stopped build, whose byHeight is
    // empty, ends here too.
    static const Scene3D empty;
    if (scenes)
        for (std::size_t i = 0; i < scenes->byHeight.size() && i < std::size(kHeightScales); ++i)
            if (kHeightScales[i] == heightScale) return scenes->byHeight[i];
    return empty;
}

void fitScene(OrbitCamera &camera, const Scene3D &scene) {
    if (scene.fitPoints.empty())
        camera.fit();
    else
        fitWithArrows(camera, scene);
}

Vec3 scenePointUnder(const Scene3D &scene, const OrbitCamera &camera, double x, double y) {
    const Ray ray = camera.rayThrough(x, y);
    // Stays infinite when no triangle is hit, which the isfinite test below relies on.
    double nearest = std::numeric_limits<double>::infinity();
    const auto &s = scene.surface;
    auto at = [&s](std::size_t i) { return Vec3{s[i].x, s[i].y, s[i].z}; };
    for (std::size_t i = 0; i + 2 < s.size(); i += 3)
        if (const auto t = rayHitsTriangle(ray, at(i), at(i + 1), at(i + 2)); t && *t < nearest) nearest = *t;
    if (std::isfinite(nearest)) return ray.origin + ray.direction * nearest;
    // With the camera distance at 100, a ground hit 299 from the ray's origin is taken, one at 300
    // is not.
    if (const auto ground = rayHitsLevel(ray, 0);
        ground && length(*ground - ray.origin) < 3 * camera.distance())
        return *ground;
    return ray.origin + ray.direction * camera.distance();
}

} // namespace kw
