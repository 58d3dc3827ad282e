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

struct Subset {
    int firstVertex = 0, numVertices = 0, firstIndex = 0, numIndices = 0;
};

struct BranchEnd {
    double tx = 0, ty = 0, tz = 0; // metres
    double rx = 0, ry = 0, rz = 0; // degrees
};

// The shape as a run produces it. vertices[0] is the centre vertex; it lies at the origin,
// which the bounds always contain, so it never passes through AddVertex.
struct Mesh {
    int vertexCount = 0; // announced before the vertices exist; equals vertices.size()
    double centreU = 0;
    std::vector<MeshVertex> vertices;
    MeshBounds bounds;
    std::vector<std::array<int, 3>> triangles;
    std::vector<Subset> subsets; // road, then verge
    std::vector<BranchEnd> ends; // branch order
};

// The one way a vertex enters the mesh: widens the bounds (a value equal to a bound leaves
// it) and appends the vertex.
void AddVertex(Mesh &mesh, double x, double y, double z, double nx, double ny, double nz, double u, double v);

// End of a branch whose outline ends at distance d from the centre and which points in
// direction drehWinkel (radians, counter-clockwise from -z).
BranchEnd computeBranchEnd(double d, double drehWinkel);

} // namespace kw
