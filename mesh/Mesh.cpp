#include "mesh/Mesh.h"

#include "base/Numbers.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kw {

namespace {

void widen(MeshBounds &b, const VertexPlace &p) {
    if (b.minX > p.x) b.minX = p.x;
    if (b.maxX < p.x) b.maxX = p.x;
    if (b.minY > p.y) b.minY = p.y;
    if (b.maxY < p.y) b.maxY = p.y;
    if (b.minZ > p.z) b.minZ = p.z;
    if (b.maxZ < p.z) b.maxZ = p.z;
}

void reach(PlaceMesh &mesh, double u, double v) {
    mesh.texReach = std::max({mesh.texReach, std::fabs(u), std::fabs(v)});
}

template <class Vertex> Facing facing(const Vertex &a, const Vertex &b, const Vertex &c) {
    // Twice the signed area in the x/z plane; (x, z) is a left-handed pair seen from above,
    // so a counter-clockwise triangle gives a negative value. Noise is judged against the
    // lengths of the two edges.
    const double area2 = (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
    const double tolerance = 1e-9 * std::hypot(b.x - a.x, b.z - a.z) * std::hypot(c.x - a.x, c.z - a.z);
    if (area2 > tolerance) return Facing::Down;
    if (area2 < -tolerance) return Facing::Up;
    return Facing::Flat;
}

} // namespace

void AddVertex(Mesh &mesh, double x, double y, double z, double nx, double ny, double nz, double u,
               double v) {
    widen(mesh.bounds, {x, y, z});
    mesh.vertices.push_back({x, y, z, nx, ny, nz, u, v});
}

void AddVertex(PlaceMesh &mesh, double x, double y, double z, double, double, double, double u, double v) {
    widen(mesh.bounds, {x, y, z});
    reach(mesh, u, v);
    mesh.vertices.push_back({x, y, z});
}

void AddCentreVertex(Mesh &mesh) {
    mesh.vertices.push_back({0, 0, 0, 0, 1, 0, mesh.centreU, 0});
}

void AddCentreVertex(PlaceMesh &mesh) {
    reach(mesh, mesh.centreU, 0);
    mesh.vertices.push_back({0, 0, 0});
}

PlaceMesh placeMeshOf(Mesh mesh) {
    PlaceMesh out;
    out.vertexCount = mesh.vertexCount;
    out.centreU = mesh.centreU;
    out.vertices.reserve(mesh.vertices.size());
    for (const MeshVertex &v : mesh.vertices) {
        out.vertices.push_back({v.x, v.y, v.z});
        reach(out, v.u, v.v);
    }
    out.bounds = mesh.bounds;
    out.triangles = std::move(mesh.triangles);
    out.subsets = std::move(mesh.subsets);
    out.ends = std::move(mesh.ends);
    out.road = std::move(mesh.road);
    out.verge = std::move(mesh.verge);
    return out;
}

Facing facingFromAbove(const MeshVertex &a, const MeshVertex &b, const MeshVertex &c) {
    return facing(a, b, c);
}

Facing facingFromAbove(const VertexPlace &a, const VertexPlace &b, const VertexPlace &c) {
    return facing(a, b, c);
}

BranchEnd computeBranchEnd(double d, double drehWinkel) {
    BranchEnd e;
    const Ext r = drehWinkel;
    double ry = store(r * 180 / static_cast<Ext>(piValue()) + 180);
    while (ry > 360)
        ry = store(static_cast<Ext>(ry) - 360);
    e.ry = ry;
    // A branch along an axis ends on that axis: its sine or cosine is 0 exactly, not the
    // rounding noise of sin(pi), which also differs between math libraries. Angles that add
    // up to a multiple of 90 degrees reach it only to within their rounding (1e-9 degrees
    // is far below every printed digit).
    Ext sine = std::sin(r), cosine = std::cos(r);
    const double quadrants = std::round(ry / 90);
    if (std::fabs(ry - quadrants * 90) < 1e-9) {
        const int sines[4] = {0, -1, 0, 1}; // ry 0, 90, 180, 270: direction 180, 270, 0, 90
        const auto k = static_cast<std::size_t>(std::lround(quadrants)) % 4;
        sine = sines[k];
        cosine = sines[(k + 1) % 4];
    }
    e.tx = sine == 0 ? 0.0 : store(sine * -static_cast<Ext>(d));
    e.ty = 0;
    e.tz = cosine == 0 ? 0.0 : store(cosine * -static_cast<Ext>(d));
    return e;
}

} // namespace kw
