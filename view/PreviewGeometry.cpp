/*
 * Turns a computed crossing into polygons on the ground plane, in several levels of detail, for
 * fast painting. The Builder first thins the outlines, then covers the road and the unfolded verge
 * bands with whole polygons and marks their triangles as done; what is left unmarked is added
 * triangle by triangle. The order matters: the road polygon is copied from the thinned outline,
 * and the last pass relies on the marks of the two before it. A stop request is honoured between
 * and within these passes and leaves a partly filled geometry.
 */
#include "view/PreviewGeometry.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kw {
namespace {

// Appends the triangle; ones without area add nothing visible and are left out.
void addTriangle(PreviewPolygon &triangles, const VertexPlace &a, const VertexPlace &b,
                 const VertexPlace &c) {
    if (facingFromAbove(a, b, c) == Facing::Flat) return;
    triangles.insert(triangles.end(), {{a.x, a.z}, {b.x, b.z}, {c.x, c.z}});
}

// The verge's height range: every band gets one of kVergeShades shades by its height.
struct VergeShading {
    double low = 0;
    double span = 0;
    // Rows are level, so the middle between the two rows a triangle joins gives the same
    // shade to every triangle of a band.
    std::size_t shadeOf(double yInner, double yOuter) const {
        constexpr int n = PreviewGeometry::kVergeShades;
        // A level verge has no range to divide by, so it gets the middle shade, 4.
        if (span <= 1e-9) return n / 2;
        const double h = ((yInner + yOuter) / 2 - low) / span;
        // With low 0 and span 4, a band between heights 1 and 2 gives h = 0.375 and shade 3. The
        // clamp matters at the very top, where h = 1 would give 8, one past the last shade.
        return static_cast<std::size_t>(std::clamp(static_cast<int>(h * n), 0, n - 1));
    }
};

VergeShading vergeShading(const PreviewResult &r) {
    const auto &verts = r.mesh.vertices;
    double lowY = 0, highY = 0;
    bool first = true;
    for (std::size_t i = 0; i < verts.size(); ++i) {
        // Vertices outside the verge carry row -1 and must not stretch the range. Without a verge
        // both heights stay 0.
        if (r.vertexRow[i] < 0) continue;
        lowY = first ? verts[i].y : std::min(lowY, verts[i].y);
        highY = first ? verts[i].y : std::max(highY, verts[i].y);
        first = false;
    }
    return {lowY, highY - lowY};
}

bool anyFacesDown(const PreviewResult &r, std::size_t from, std::size_t count) {
    for (std::size_t t = from; t < from + count; ++t)
        if (r.triangleFacesDown[t]) return true;
    return false;
}

// Each polyline is thinned to the finest tolerance, and each coarser level from the one
// before it: the errors add up to less than the coarsest tolerance and a tenth more.
std::vector<PreviewPolygon> thinned(const PreviewPolygon &points) {
    std::vector<PreviewPolygon> out;
    // Relies on kPreviewTolerances running from fine to coarse: a point dropped by one level
    // cannot come back in the next.
    for (double tolerance : kPreviewTolerances)
        out.push_back(simplifiedPolyline(out.empty() ? points : out.back(), tolerance));
    return out;
}

class Builder {
  public:
    Builder(const PreviewResult &r, PreviewGeometry &g)
        : r_(r), g_(g), done_(r.mesh.triangles.size(), false) {}

    void linesAndNotes() {
        const std::vector<PreviewPolygon> outlines = thinned(r_.outline),
                                          subdivisions = thinned(r_.subdivisionLine);
        for (std::size_t l = 0; l < g_.levels.size(); ++l) {
            g_.levels[l].outline = outlines[l];
            g_.levels[l].subdivisionLine = subdivisions[l];
        }
        for (const auto &n : r_.notes) {
            if (!g_.notesText.empty()) g_.notesText += '\n';
            g_.notesText += n;
        }
    }

    // When every road triangle faces up, the fan and the edge strips fill exactly the area
    // inside the outline.
    void road() {
        // Using this count as the range 0 to nRoadTri relies on the road's triangles standing
        // before the verge's in the mesh.
        const auto nRoadTri =
            static_cast<std::size_t>(std::count(r_.triangleIsVerge.begin(), r_.triangleIsVerge.end(), 0));
        // One down-facing triangle is enough to leave the whole road to remainingTriangles(),
        // since a filled outline would hide the fold. Fewer than three points enclose no area.
        if (g_.levels.front().outline.size() < 3 || anyFacesDown(r_, 0, nRoadTri)) return;
        for (PreviewPolygons &level : g_.levels)
            level.road.push_back(level.outline);
        for (std::size_t t = 0; t < done_.size(); ++t)
            if (!r_.triangleIsVerge[t]) done_[t] = true;
    }

    // Verge bands that do not fold: one polygon along the inner row and back along the outer.
    void vergeBands(const VergeShading &shading, const std::stop_token &stop) {
        for (const auto &b : r_.vergeBands) {
            if (stop.stop_requested()) return;
            const auto from = static_cast<std::size_t>(b.firstTriangle);
            const auto count = static_cast<std::size_t>(b.triangleCount);
            // A skipped band stays unmarked in done_, so remainingTriangles() draws it with its
            // folds.
            if (b.rowLength < 2 || anyFacesDown(r_, from, count)) continue;
            const std::vector<PreviewPolygon> inner = thinned(row(b.innerRow, b.rowLength));
            const std::vector<PreviewPolygon> outer = thinned(row(b.outerRow, b.rowLength));
            // The rows are level, so the first vertex of each gives the height of the whole row.
            const std::size_t shade = shading.shadeOf(vertex(b.innerRow).y, vertex(b.outerRow).y);
            for (std::size_t l = 0; l < g_.levels.size(); ++l) {
                PreviewPolygon band = inner[l];
                // The outer row is appended backwards so that the ring runs around the band; in
                // the same direction the two joining edges would cross it diagonally.
                band.insert(band.end(), outer[l].rbegin(), outer[l].rend());
                g_.levels[l].verge[shade].push_back(std::move(band));
            }
            for (std::size_t t = from; t < from + count; ++t)
                done_[t] = true;
        }
    }

    // Everything else triangle by triangle: down-facing ones in the warning colour.
    void remainingTriangles(const VergeShading &shading) {
        const auto &tris = r_.mesh.triangles;
        for (std::size_t t = 0; t < tris.size(); ++t) {
            if (done_[t]) continue;
            const auto &a = vertex(tris[t][0]), &b = vertex(tris[t][1]), &c = vertex(tris[t][2]);
            if (r_.triangleFacesDown[t]) {
                addTriangle(g_.downTriangles, a, b, c);
            } else if (!r_.triangleIsVerge[t]) {
                addTriangle(g_.roadTriangles, a, b, c);
            } else {
                // A verge triangle joins two level rows, so its lowest and highest corners give
                // the two row heights. It therefore gets the same shade as a whole polygon of that
                // band would.
                const double yLow = std::min({a.y, b.y, c.y}), yHigh = std::max({a.y, b.y, c.y});
                addTriangle(g_.vergeTriangles[shading.shadeOf(yLow, yHigh)], a, b, c);
            }
        }
    }

  private:
    const VertexPlace &vertex(int i) const { return r_.mesh.vertices[static_cast<std::size_t>(i)]; }
    PreviewPolygon row(int first, int length) const {
        PreviewPolygon p;
        p.reserve(static_cast<std::size_t>(length));
        for (int j = 0; j < length; ++j)
            p.push_back({vertex(first + j).x, vertex(first + j).z});
        return p;
    }

    const PreviewResult &r_;
    PreviewGeometry &g_;
    // One flag per mesh triangle: true once a whole polygon covers it, so that it is not drawn
    // twice.
    std::vector<bool> done_;
};

void addConnectors(PreviewGeometry &g, const PreviewResult &r) {
    for (const Connector &c : r.connectors) {
        PreviewPolygon line;
        line.reserve(c.points.size());
        for (const SplinePoint &p : c.points)
            line.push_back({p.x, p.z});
        g.connectors.push_back(std::move(line));
        // Pushed in step with the polyline above, so both lists share one index per connector.
        const ConnectorHeading h = connectorHeading(c);
        g.connectorHeadings.push_back({{h.at.x, h.at.z}, h.dirX, h.dirZ});
    }
}

// Distance of p from the line through a and b (from a when they coincide).
double distanceFromLine(const PreviewPoint &p, const PreviewPoint &a, const PreviewPoint &b) {
    const double dx = b.x - a.x, dz = b.z - a.z;
    const double len = std::hypot(dx, dz);
    const double apx = p.x - a.x, apz = p.z - a.z;
    if (len == 0) return std::hypot(apx, apz);
    // The cross product is the area of the parallelogram over a-b, and dividing by its base leaves
    // the height: for p (1, 2), a (0, 0) and b (4, 0), 8 / 4 = 2.
    return std::fabs(dx * apz - dz * apx) / len;
}

} // namespace

PreviewPolygon simplifiedPolyline(const PreviewPolygon &points, double tolerance) {
    const std::size_t n = points.size();
    // With at most two points there is nothing between the ends to drop; this also keeps front()
    // and n - 1 below valid for an empty polyline.
    if (n < 3) return points;
    std::vector<bool> keep(n, false);
    keep.front() = keep.back() = true;
    // Index ranges still to be checked, kept in a list instead of recursing, so a long polyline
    // cannot exhaust the call stack.
    std::vector<std::pair<std::size_t, std::size_t>> spans{{0, n - 1}};
    while (!spans.empty()) {
        const auto [first, last] = spans.back();
        spans.pop_back();
        // Below any real distance, so a span without inner points passes the tolerance test and is
        // not split again.
        double farthest = -1;
        std::size_t at = first;
        for (std::size_t i = first + 1; i < last; ++i) {
            const double d = distanceFromLine(points[i], points[first], points[last]);
            if (d > farthest) {
                farthest = d;
                at = i;
            }
        }
        // All inner points of the span are dropped at once. For (0, 0), (1, 0.005), (2, 0) the
        // middle point goes at tolerance 0.01 and stays at 0.001.
        if (farthest <= tolerance) continue;
        keep[at] = true;
        spans.emplace_back(first, at);
        spans.emplace_back(at, last);
    }
    PreviewPolygon out;
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i]) out.push_back(points[i]);
    return out;
}

// The pointer leads into `levels`, so it holds as long as this geometry exists and its levels are
// not changed.
const PreviewPolygons *PreviewGeometry::levelFor(double pixelsPerMetre) const {
    if (levels.empty()) return nullptr;
    const PreviewPolygons *best = &levels.front();
    for (const PreviewPolygons &level : levels)
        if (level.tolerance * pixelsPerMetre <= 0.1) best = &level;
    return best;
}

PreviewGeometry buildPreviewGeometry(const PreviewResult &r, const std::stop_token &stop) {
    PreviewGeometry g;
    // Done before the early return, so the list has an entry for each shade even without a
    // picture.
    g.vergeTriangles.assign(PreviewGeometry::kVergeShades, PreviewPolygon());
    if (!r.hasPicture) return g;
    for (double tolerance : kPreviewTolerances) {
        PreviewPolygons level;
        level.tolerance = tolerance;
        level.verge.assign(PreviewGeometry::kVergeShades, {});
        // The levels have to exist before the Builder runs, because it fills them by index in the
        // order of the tolerances.
        g.levels.push_back(std::move(level));
    }
    Builder build(r, g);
    build.linesAndNotes();
    if (stop.stop_requested()) return g;
    const VergeShading shading = vergeShading(r);
    build.road();
    build.vergeBands(shading, stop);
    // vergeBands() may have returned midway, with bands still unmarked; going on would draw all of
    // those as single triangles for a result no longer wanted.
    if (stop.stop_requested()) return g;
    build.remainingTriangles(shading);
    addConnectors(g, r);
    return g;
}

} // namespace kw
