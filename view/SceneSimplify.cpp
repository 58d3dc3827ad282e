#include "view/Scene3D.h"

#ifdef KW_HAVE_MESHOPTIMIZER
#include <meshoptimizer.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

namespace kw {
namespace {

DrawnTriangles asBuilt(const PreviewResult &r) {
    return {r.mesh.triangles, r.triangleIsVerge, r.triangleFacesDown};
}

#ifdef KW_HAVE_MESHOPTIMIZER
// Simplifies triangles given by vertex numbers of one mesh, each call over only the vertices
// its triangles use (the simplifier's memory and time grow with the vertices it is given).
class PartSimplifier {
  public:
    explicit PartSimplifier(const std::vector<VertexPlace> &verts) : verts_(verts) {}

    enum class Border { Kept, Free };

    // Appends to `out` the triangles of `indices` simplified to `error` metres. `indices`
    // becomes the call's own numbering of the vertices, so that the simplifier's largest pass
    // needs no second copy of them.
    void simplify(std::vector<unsigned> &indices, double error, Border border, std::vector<unsigned> &out) {
        if (indices.empty()) return;
        std::vector<unsigned> &mesh = indices;
        std::vector<unsigned> used;
        std::vector<float> positions;
        {
            // Per mesh vertex its number in this call: made for the call and gone before the
            // simplifier's own memory is taken.
            std::vector<unsigned> local(verts_.size(), kNone);
            for (unsigned &index : mesh) {
                unsigned &l = local[index];
                if (l == kNone) {
                    l = static_cast<unsigned>(used.size());
                    used.push_back(index);
                    const VertexPlace &v = verts_[index];
                    positions.insert(positions.end(), {static_cast<float>(v.x), static_cast<float>(v.y),
                                                       static_cast<float>(v.z)});
                }
                index = l;
            }
        }
        const double extent = partExtent(positions);
        // No triangle count to aim at: the error bound alone says how far to go.
        const float relative = extent > 0 ? static_cast<float>(error / extent) : 0.0f;
        std::vector<unsigned> kept(mesh.size());
        const std::size_t n = meshopt_simplify(
            kept.data(), mesh.data(), mesh.size(), positions.data(), used.size(), 3 * sizeof(float), 0,
            relative, border == Border::Kept ? meshopt_SimplifyLockBorder : 0, nullptr);
        for (std::size_t k = 0; k < n; ++k)
            out.push_back(used[kept[k]]);
    }

  private:
    static constexpr unsigned kNone = ~0u;
    // The simplifier's measure of the points it is given: the longest side of their box.
    static double partExtent(const std::vector<float> &p) {
        float lo[3] = {p[0], p[1], p[2]}, hi[3] = {p[0], p[1], p[2]};
        for (std::size_t i = 0; i < p.size(); i += 3)
            for (std::size_t a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], p[i + a]);
                hi[a] = std::max(hi[a], p[i + a]);
            }
        return std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
    }

    const std::vector<VertexPlace> &verts_;
};

// The sector around the origin of each up-facing triangle's centre (kNoSector for the
// others), and how many sectors there are. The sectors meet along each branch's middle line
// and each corner's bisector: short lines across the crossing, while the long rows of a fine
// arc run inside one sector each.
constexpr std::uint8_t kNoSector = 0xFF;
// The share of the error bound the sectors' pass may use; the last pass uses the rest, so
// that both together stay within the bound. The last pass decides how many triangles are
// drawn (a fifth more than one pass over the whole mesh would leave), so it gets the larger
// share; the sectors' pass still takes away nearly all. A larger share here makes the last
// pass quicker but leaves more triangles to draw in every frame.
constexpr double kSectorShare = 0.15;
std::size_t sectorsOf(const PreviewResult &r, std::vector<std::uint8_t> &sector) {
    const double pi = std::acos(-1.0);
    std::vector<double> branches;
    for (const PreviewBranchEnd &e : r.ends)
        branches.push_back(std::atan2(e.dirZ, e.dirX));
    std::sort(branches.begin(), branches.end());
    std::vector<double> cuts = branches;
    for (std::size_t i = 0; i < branches.size(); ++i) {
        const double next = i + 1 < branches.size() ? branches[i + 1] : branches[0] + 2 * pi;
        cuts.push_back(std::remainder((branches[i] + next) / 2, 2 * pi));
    }
    std::sort(cuts.begin(), cuts.end());
    const std::size_t count = std::max<std::size_t>(cuts.size(), 1);
    const auto &verts = r.mesh.vertices;
    sector.assign(r.mesh.triangles.size(), kNoSector);
    for (std::size_t t = 0; t < r.mesh.triangles.size(); ++t) {
        if (r.triangleFacesDown[t]) continue;
        double x = 0, z = 0;
        for (const int i : r.mesh.triangles[t]) {
            x += verts[static_cast<std::size_t>(i)].x;
            z += verts[static_cast<std::size_t>(i)].z;
        }
        // Past the last cut and before the first is one sector.
        const auto after = std::upper_bound(cuts.begin(), cuts.end(), std::atan2(z, x)) - cuts.begin();
        sector[t] = static_cast<std::uint8_t>(static_cast<std::size_t>(after) % count);
    }
    return count;
}
#endif

} // namespace

bool sceneSimplifierBuiltIn() {
#ifdef KW_HAVE_MESHOPTIMIZER
    return true;
#else
    return false;
#endif
}

namespace {

// What the triangles of a result above the budget are drawn as (see simplifiedTriangles).
// With `freeing` (the result itself), the result's data per triangle is freed once the folds
// are taken and each triangle's sector is known, its triangles once the sectors are done: the
// last pass and the scenes read the vertices alone.
DrawnTriangles simplified(const PreviewResult &r, double relativeError, PreviewResult *freeing) {
#ifndef KW_HAVE_MESHOPTIMIZER
    (void)relativeError;
    (void)freeing;
    return asBuilt(r);
#else
    const auto &tris = r.mesh.triangles;
    DrawnTriangles out;
    for (std::size_t t = 0; t < tris.size(); ++t)
        if (r.triangleFacesDown[t]) {
            out.triangles.push_back(tris[t]);
            out.isVerge.push_back(r.triangleIsVerge[t]);
            out.facesDown.push_back(1);
        }
    // The up-facing triangles are simplified sector by sector, each sector's border kept, then
    // all that is left once more as one, where the borders may move too. A sector's borders
    // are short lines out from the centre (and the crossing's own edge); the long rows of a
    // fine arc and the seam between road and verge run inside the sectors and are simplified
    // there. A sector fits the processor's caches and needs a small share of the time and
    // memory the whole mesh would.
    const MeshBounds &box = r.bounds; // of every vertex
    const double extent = std::max({box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ});
    const double bound = relativeError * extent;
    PartSimplifier simplifier(r.mesh.vertices);
    std::vector<std::vector<unsigned>> sectorsKept;
    {
        std::vector<std::uint8_t> sectorOf;
        const std::size_t sectors = sectorsOf(r, sectorOf);
        // The sectors hold the facing now, and the folds are taken.
        if (freeing) {
            std::vector<std::uint8_t>().swap(freeing->triangleIsVerge);
            std::vector<std::uint8_t>().swap(freeing->triangleFacesDown);
            std::vector<int>().swap(freeing->triangleCorner);
        }
        std::vector<unsigned> part, kept;
        for (std::size_t s = 0; s < sectors; ++s) {
            part.clear();
            for (std::size_t t = 0; t < tris.size(); ++t)
                if (sectorOf[t] == s)
                    for (const int i : tris[t])
                        part.push_back(static_cast<unsigned>(i));
            kept.clear();
            simplifier.simplify(part, bound * kSectorShare, PartSimplifier::Border::Kept, kept);
            // Each sector's share in a vector of its size: one growing for all of them would
            // hold up to twice as much, at the time the most is held.
            sectorsKept.emplace_back(kept.begin(), kept.end());
        }
    }
    if (freeing) std::vector<std::array<int, 3>>().swap(freeing->mesh.triangles);
    std::vector<unsigned> rest;
    {
        std::size_t count = 0;
        for (const auto &k : sectorsKept)
            count += k.size();
        rest.reserve(count);
        for (auto &k : sectorsKept) {
            rest.insert(rest.end(), k.begin(), k.end());
            std::vector<unsigned>().swap(k);
        }
    }
    std::vector<unsigned> kept;
    simplifier.simplify(rest, bound * (1 - kSectorShare), PartSimplifier::Border::Free, kept);
    std::vector<unsigned>().swap(rest);
    for (std::size_t k = 0; k + 2 < kept.size(); k += 3) {
        out.triangles.push_back(
            {static_cast<int>(kept[k]), static_cast<int>(kept[k + 1]), static_cast<int>(kept[k + 2])});
        out.isVerge.push_back(r.vertexRow[kept[k]] >= 0 ? 1 : 0);
        out.facesDown.push_back(0);
    }
    return out;
#endif
}

SceneSet sceneSetOf(const PreviewResult &r, const ScenePalette &palette, const std::stop_token &stop,
                    PreviewResult *freeing) {
    SceneSet set;
    set.bounds = r.bounds;
    set.meshVertices = r.mesh.vertices.size();
    set.meshTriangles = r.mesh.triangles.size();
    const DrawnTriangles drawn =
        set.meshTriangles > kSceneTriangleBudget ? simplified(r, kSceneSimplifyError, freeing) : asBuilt(r);
    set.drawnTriangles = drawn.triangles.size();
    for (const double scale : kHeightScales) {
        if (stop.stop_requested()) return {};
        set.byHeight.push_back(buildScene(r, drawn, scale, palette));
    }
    return set;
}

} // namespace

DrawnTriangles simplifiedTriangles(const PreviewResult &r, double relativeError) {
    return simplified(r, relativeError, nullptr);
}

SceneSet buildSceneSet(const PreviewResult &r, const ScenePalette &palette, const std::stop_token &stop) {
    return sceneSetOf(r, palette, stop, nullptr);
}

SceneSet buildSceneSetFreeingTriangles(PreviewResult &r, const ScenePalette &palette,
                                       const std::stop_token &stop) {
    return sceneSetOf(r, palette, stop, &r);
}

} // namespace kw
