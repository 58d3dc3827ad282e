// What the live top view of the crossing shows, computed without any toolkit: the mesh of
// the current inputs plus the drawing data derived from it, or a German message when the
// inputs give no crossing. The toolkit view only transforms and paints this.
#pragma once

#include "crossing/Connectors.h"
#include "crossing/CrossingParameters.h"
#include "mesh/Mesh.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

// A point of the ground plane (the mesh's x and z; y is height).
struct PreviewPoint {
    double x = 0, z = 0;
    bool operator==(const PreviewPoint &) const = default;
};

// The end of one branch, for an arrow with the branch's number.
struct PreviewBranchEnd {
    int branch = 0;            // 1..n
    double x = 0, z = 0;       // middle of the branch end
    double dirX = 0, dirZ = 0; // unit vector pointing out of the crossing along the branch
};

// One segment of one corner's verge: the band of quads between two consecutive rows.
struct PreviewVergeBand {
    int corner = 0;        // 1..n
    int segment = 0;       // 1..nSegments
    int firstTriangle = 0; // into mesh.triangles
    int triangleCount = 0; // 2·(rowLength−1)
    int innerRow = 0;      // first vertex of the row nearer the road (row segment−1)
    int outerRow = 0;      // first vertex of row `segment`
    int rowLength = 0;     // vertices per row of this corner
};

struct PreviewResult {
    // false: no picture, `message` says why; all other members are empty but closingAngle.
    bool hasPicture = false;
    std::string message;

    // The mesh as a picture reads it: the vertices' places, not their normals and texture
    // coordinates.
    PlaceMesh mesh;
    int nAbzweige = 0;
    int nSegments = 0; // verge segments, 0 when the verge is off

    // Per triangle of mesh.triangles.
    std::vector<std::uint8_t> triangleIsVerge;   // 1: verge subset, 0: road subset
    std::vector<std::uint8_t> triangleFacesDown; // 1: clockwise seen from above
    std::vector<int> triangleCorner;             // verge triangles: corner 1..n, else 0

    // Per vertex of mesh.vertices: -1 for road vertices, else the verge row 0..nSegments
    // (0 lies on the road edge, row s after segment s). A byte each: a fine crossing has
    // millions of vertices.
    std::vector<std::int8_t> vertexRow;

    // Down-facing triangles per corner (verge) and per branch (road); index 1..n, [0] unused.
    std::vector<int> downFacingPerCorner;
    std::vector<int> downFacingPerBranch;

    // German remarks on things the file will get wrong in the engine.
    std::vector<std::string> notes;

    // Closed polylines (the last point joins the first): the road's outer edge, and with
    // width subdivision the inner line where the edge strip begins (empty without).
    std::vector<PreviewPoint> outline;
    std::vector<PreviewPoint> subdivisionLine;

    std::vector<PreviewBranchEnd> ends; // branch order

    // The closing angle (degrees, between the last branch and branch 1) the picture was laid
    // out with; also known when the angle sum is too large for a picture.
    std::optional<double> closingAngle;

    // The verge, band by band in triangle order (corner by corner, segment by segment).
    std::vector<PreviewVergeBand> vergeBands;

    MeshBounds bounds; // of all vertices, origin included

    // With the splines switched on: the connectors a run would write, laid on this mesh. The
    // ones that cannot be built are among the notes, in the run's words.
    std::vector<Connector> connectors;
};

// Where a connector shows its direction: the point halfway along it (by length) and the unit
// direction of travel there, in the crossing's frame.
struct ConnectorHeading {
    SplinePoint at;
    double dirX = 0, dirZ = 0; // level; zero for a connector without length
};
ConnectorHeading connectorHeading(const Connector &c);

// Texture coordinates beyond this magnitude are not mapped correctly by the engine.
inline constexpr double kPreviewTexLimit = 32.0;

// The message of a failed read of `in` prefixed with the name of the box it comes from, or
// nothing when no box explains it. The window knows its boxes; the view does not.
using ReadErrorNamer = std::function<std::optional<std::string>(const CrossingInputs &, std::string_view)>;

// Computes the picture for `in`. Never throws: unreadable numbers (named with their box
// where `nameBox` knows it), arithmetic faults and a too large angle sum come back as a
// message. Once `stop` is requested it returns at its next step with an empty result (no
// picture, no message), which nobody is meant to show.
PreviewResult makePreview(const CrossingInputs &in, const std::stop_token &stop = {},
                          const ReadErrorNamer &nameBox = {});

} // namespace kw
