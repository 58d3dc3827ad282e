// The i3D 1.6 document of one crossing: the mesh as it is collected while the vertices
// are generated (AddVertex, MeshBounds), the branch end transforms, and the document text.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

// The author credit, written after "Knotenwerk by " in the file, the caption and the Info box.
inline constexpr const char *kCredit = "das Knotenwerk-Team";
inline constexpr const char *kProgramVersion = "1.0.1";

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

struct I3dScene {
    std::string shapeName;    // UTF-8; escaped when written
    std::string roadTexture;  // UTF-8
    std::string vergeTexture; // UTF-8, used when withVerge
    bool withVerge = false;
    bool transformGroups = true;
};

// The whole document as ISO-8859-1 bytes with CRLF line ends.
std::string writeI3dDocument(const I3dScene &scene, const Mesh &mesh);

// The same bytes handed to `sink` in consecutive pieces of up to 64 KiB, so that a run can
// write the file as the document is formed instead of holding all of it first. An exception
// from the sink ends the writing.
using I3dSink = std::function<void(std::string_view)>;
void writeI3dDocument(const I3dScene &scene, const Mesh &mesh, const I3dSink &sink);

// The vertex line, without indent and line end.
std::string vertexLine(const MeshVertex &v);

// The end coordinate report that closes a run's report.
std::vector<std::string> endCoordinateReport(const std::vector<BranchEnd> &ends);

} // namespace kw
