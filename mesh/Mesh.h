// The mesh of one crossing as a run produces it: vertices with normal and texture
// coordinate, triangles, the subsets of the road and the verge, and the branch ends.
#pragma once

#include <array>
#include <vector>

namespace kw {

struct MeshBounds {
    double minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
};

// Every vertex carries the normal (nx, ny, nz) and one texture coordinate (u, v).
struct MeshVertex {
    double x, y, z, nx, ny, nz, u, v;
};

// Of a vertex only its place: all that a picture of the mesh reads of it, a third of a
// MeshVertex, so that the picture of a very fine crossing fits beside the one shown.
struct VertexPlace {
    double x, y, z;
};

struct Subset {
    int firstVertex = 0, numVertices = 0, firstIndex = 0, numIndices = 0;
};

struct BranchEnd {
    double tx = 0, ty = 0, tz = 0; // metres
    double rx = 0, ry = 0, rz = 0; // degrees
};

// A run of consecutive indices into Mesh::vertices or Mesh::triangles.
struct IndexRange {
    int first = 0, count = 0;
    int end() const { return first + count; }
    bool contains(int i) const { return i >= first && i < first + count; }
};

// The road of one branch. Its outline points run from the right edge (along the corner
// before the branch) to the left edge (along the corner after it); the first `rightCount`
// belong to the right edge. The road is a fan from the centre vertex over the outline; with
// width subdivision the outline is the inner line and an edge row of as many points lies on
// the road's outer edge, joined to it by the edge strip.
struct RoadPart {
    int branch = 0; // 1..n
    int rightCount = 0;
    IndexRange outline; // vertices
    IndexRange edgeRow; // vertices; empty without subdivision
    IndexRange fan;     // triangles
    IndexRange strip;   // triangles; empty without subdivision
};

// The verge of one corner: rows of `rowLength` vertices, row 0 on the road edge and row s
// after segment s, and per segment a band of 2·(rowLength−1) triangles.
struct VergePart {
    int corner = 0; // 1..n, between branch corner and the next one
    int rowLength = 0;
    int segments = 0;
    IndexRange vertices;  // (segments + 1) · rowLength
    IndexRange triangles; // segments · 2·(rowLength−1)
    int rowStart(int row) const { return vertices.first + row * rowLength; }
    IndexRange band(int segment) const {
        const int perBand = 2 * (rowLength - 1);
        return {triangles.first + (segment - 1) * perBand, perBand};
    }
};

// The shape as a run produces it. vertices[0] is the centre vertex; it lies at the origin,
// which the bounds always contain, so it never passes through AddVertex.
template <class Vertex> struct BasicMesh {
    int vertexCount = 0; // announced before the vertices exist; equals vertices.size()
    double centreU = 0;
    std::vector<Vertex> vertices;
    MeshBounds bounds;
    std::vector<std::array<int, 3>> triangles;
    std::vector<Subset> subsets; // road, then verge
    std::vector<BranchEnd> ends; // branch order
    // Which part of the crossing each vertex and triangle belongs to, as the builder laid
    // them down: road parts in branch order, verge parts in corner order (none without verge).
    std::vector<RoadPart> road;
    std::vector<VergePart> verge;
};
using Mesh = BasicMesh<MeshVertex>;

// The same mesh as a picture reads it: the vertices' places, and of their texture
// coordinates only the largest magnitude, the centre vertex's included.
struct PlaceMesh : BasicMesh<VertexPlace> {
    double texReach = 0; // the largest |u| or |v|
};

// The one way a vertex enters the mesh: widens the bounds (a value equal to a bound leaves
// it) and appends the vertex.
void AddVertex(Mesh &mesh, double x, double y, double z, double nx, double ny, double nz, double u, double v);
void AddVertex(PlaceMesh &mesh, double x, double y, double z, double nx, double ny, double nz, double u,
               double v);
// The centre vertex, vertices[0], with texture coordinate (centreU, 0).
void AddCentreVertex(Mesh &mesh);
void AddCentreVertex(PlaceMesh &mesh);

// `mesh` as a picture reads it: places, bounds, triangles, parts and ends the same (taken
// over, not copied).
PlaceMesh placeMeshOf(Mesh mesh);

// How a triangle faces seen from above (+y, x to the right, -z up). Its vertices in
// counter-clockwise order face up, as every triangle of a sound crossing does. Triangles
// without area (the strips along a corner of radius 0, or rounding noise on them) are Flat.
enum class Facing { Up, Down, Flat };
Facing facingFromAbove(const MeshVertex &a, const MeshVertex &b, const MeshVertex &c);
Facing facingFromAbove(const VertexPlace &a, const VertexPlace &b, const VertexPlace &c);

// End of a branch whose outline ends at distance d from the centre and which points in
// direction drehWinkel (radians, counter-clockwise from -z).
BranchEnd computeBranchEnd(double d, double drehWinkel);

} // namespace kw
