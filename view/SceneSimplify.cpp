#include "view/Scene3D.h"

#ifdef KW_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

#include <cstddef>
#include <iterator>

namespace kw {
namespace {

DrawnTriangles asBuilt(const PreviewResult &r) {
    return {r.mesh.triangles, r.triangleIsVerge, r.triangleFacesDown};
}

} // namespace

bool sceneSimplifierBuiltIn() {
#ifdef KW_HAVE_MESHOPTIMIZER
    return true;
#else
    return false;
#endif
}

DrawnTriangles simplifiedTriangles(const PreviewResult &r, double relativeError) {
#ifndef KW_HAVE_MESHOPTIMIZER
    (void)relativeError;
    return asBuilt(r);
#else
    const auto &verts = r.mesh.vertices;
    const auto &tris = r.mesh.triangles;
    std::vector<float> positions;
    positions.reserve(3 * verts.size());
    for (const MeshVertex &v : verts)
        positions.insert(positions.end(),
                         {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)});
    // The road's and the verge's vertices are separate, so one pass over both keeps them
    // apart: where they meet, the simplifier sees a seam and moves its vertices only along it.
    std::vector<unsigned> up;
    DrawnTriangles out;
    up.reserve(3 * tris.size());
    for (std::size_t t = 0; t < tris.size(); ++t) {
        if (r.triangleFacesDown[t]) {
            out.triangles.push_back(tris[t]);
            out.isVerge.push_back(r.triangleIsVerge[t]);
            out.facesDown.push_back(1);
            continue;
        }
        for (const int i : tris[t])
            up.push_back(static_cast<unsigned>(i));
    }
    std::vector<unsigned> kept(up.size());
    // No triangle count to aim at: the error bound alone says how far to go.
    const std::size_t n =
        meshopt_simplify(kept.data(), up.data(), up.size(), positions.data(), verts.size(), 3 * sizeof(float),
                         0, static_cast<float>(relativeError), 0, nullptr);
    for (std::size_t k = 0; k + 2 < n; k += 3) {
        const std::array<int, 3> tri{static_cast<int>(kept[k]), static_cast<int>(kept[k + 1]),
                                     static_cast<int>(kept[k + 2])};
        out.triangles.push_back(tri);
        out.isVerge.push_back(r.vertexRow[kept[k]] >= 0 ? 1 : 0);
        out.facesDown.push_back(0);
    }
    return out;
#endif
}

SceneSet buildSceneSet(const PreviewResult &r, const ScenePalette &palette, const std::stop_token &stop) {
    SceneSet set;
    set.bounds = r.bounds;
    set.meshVertices = r.mesh.vertices.size();
    set.meshTriangles = r.mesh.triangles.size();
    const DrawnTriangles drawn =
        set.meshTriangles > kSceneTriangleBudget ? simplifiedTriangles(r, kSceneSimplifyError) : asBuilt(r);
    set.drawnTriangles = drawn.triangles.size();
    for (const double scale : kHeightScales) {
        if (stop.stop_requested()) return {};
        set.byHeight.push_back(buildScene(r, drawn, scale, palette));
    }
    return set;
}

} // namespace kw
