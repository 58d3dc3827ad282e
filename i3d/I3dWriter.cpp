/*
 * Collects a crossing's mesh data and writes it out as an i3D document and as a short text report.
 * Vertices enter through AddVertex, which keeps the bounds up to date; the document writer later
 * derives the bounding sphere from them, so all vertices must be in before it runs. Branch ends
 * are computed separately and appear both as transform groups in the document and as lines in the
 * report. The document is built in one string, in which files, materials, shape and scene refer to
 * each other by fixed ids.
 */
#include "I3dWriter.h"

#include "crossing/Numbers.h"
#include "crossing/Text.h"

#include <cmath>

namespace kw {

// The bounds start at 0, so the origin stays inside them: a first vertex at x = 5 leaves minX at 0
// and sets maxX to 5. The position in the vector is the index that triangles use, so the order of
// calls matters. vertexCount is not touched here.
void AddVertex(Mesh &mesh, double x, double y, double z, double nx, double ny, double nz, double u, double v) {
    MeshBounds &b = mesh.bounds;
    if (b.minX > x)
        b.minX = x;
    if (b.maxX < x)
        b.maxX = x;
    if (b.minY > y)
        b.minY = y;
    if (b.maxY < y)
        b.maxY = y;
    if (b.minZ > z)
        b.minZ = z;
    if (b.maxZ < z)
        b.maxZ = z;
    mesh.vertices.push_back({x, y, z, nx, ny, nz, u, v});
}

// The end lies d along the direction, and its rotation about y is the direction plus half a turn.
// For d = 10 and a direction of pi/2, tx is -10, tz is 0 to within rounding and ry is 270.
BranchEnd computeBranchEnd(double d, double drehWinkel) {
    BranchEnd e;
    const Ext r = drehWinkel;
    e.tx = store(std::sin(r) * -static_cast<Ext>(d));
    e.ty = 0;
    e.tz = store(std::cos(r) * -static_cast<Ext>(d));
    double ry = store(r * 180 / static_cast<Ext>(piValue()) + 180);
    // Brings the angle down by full turns: a direction of 270 degrees gives 450, then 90. Exactly
    // 360 stays 360, and a negative angle is left as it is.
    while (ry > 360)
        ry = store(static_cast<Ext>(ry) - 360);
    e.ry = ry;
    return e;
}

namespace {

// Appends FormatFixed(x, 4) without building a temporary per call where it matters.
void fixed4(std::string &out, double x) { out += FormatFixed(x, 4); }

// An empty text with indent 0 gives a blank line, which the document uses between its sections.
void line(std::string &out, int indent, std::string_view text) {
    out.append(static_cast<std::size_t>(indent), ' ');
    out += text;
    out += "\r\n";
}

} // namespace

std::string vertexLine(const MeshVertex &v) {
    std::string s = "<v p=\"";
    fixed4(s, v.x);
    s += ' ';
    fixed4(s, v.y);
    s += ' ';
    fixed4(s, v.z);
    s += "\" n=\"";
    fixed4(s, v.nx);
    s += ' ';
    fixed4(s, v.ny);
    s += ' ';
    fixed4(s, v.nz);
    s += "\" t0=\"";
    fixed4(s, v.u);
    s += ' ';
    fixed4(s, v.v);
    s += "\" />";
    return s;
}

std::string writeI3dDocument(const I3dScene &scene, const Mesh &mesh) {
    std::string out;
    // A rough size to avoid regrowing: 100 vertices and 150 triangles reserve 20000 + 6000 + 4096
    // = 30096 bytes.
    out.reserve(200 * mesh.vertices.size() + 40 * mesh.triangles.size() + 4096);
    // Escaped once, because both the triangle set and the scene's shape carry this name.
    const std::string shapeName = xmlAttributeLatin1(scene.shapeName);

    // The declared encoding has to match the bytes that xmlAttributeLatin1 produces for names and
    // file paths.
    line(out, 0, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>");
    line(out, 0,
         "<i3D name=\"Pflasterwerk\" version=\"1.6\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
         "xsi:noNamespaceSchemaLocation=\"http://i3d.giants.ch/schema/i3d-1.6.xsd\">");
    line(out, 2, "<Asset>");
    line(out, 4,
         std::string("<Export program=\"Knotenwerk by ") + xmlAttributeLatin1(kCredit) + "\" version=\"" +
             kProgramVersion + "\"/>");
    line(out, 2, "</Asset>");
    line(out, 0, "");
    line(out, 2, "<Files>");
    line(out, 4, "<File fileId=\"1\" filename=\"" + xmlAttributeLatin1(scene.roadTexture) + "\" relativePath=\"true\"/>");
    // File 2, material 12 and the second entry in materialIds hang on the same flag; written
    // apart, an id would point to nothing.
    if (scene.withVerge)
        line(out, 4,
             "<File fileId=\"2\" filename=\"" + xmlAttributeLatin1(scene.vergeTexture) + "\" relativePath=\"true\"/>");
    line(out, 2, "</Files>");
    line(out, 0, "");
    line(out, 2, "<Materials>");
    line(out, 4, "<Material name=\"road_diffuse\" materialId=\"11\" ambientColor=\"1 1 1\">");
    line(out, 6, "<Texture fileId=\"1\"/>");
    line(out, 4, "</Material>");
    if (scene.withVerge) {
        line(out, 4, "<Material name=\"Edge_diffuse\" materialId=\"12\" ambientColor=\"1 1 1\">");
        line(out, 6, "<Texture fileId=\"2\"/>");
        line(out, 4, "</Material>");
    }
    line(out, 2, "</Materials>");
    line(out, 0, "");
    line(out, 2, "<Shapes>");

    const MeshBounds &b = mesh.bounds;
    // Centre of the bounding box. The first operand is widened so that the sum is formed in Ext; x
    // bounds of -10 and 30 give 10.
    const double cx = store((static_cast<Ext>(b.minX) + b.maxX) / 2);
    const double cy = store((static_cast<Ext>(b.minY) + b.maxY) / 2);
    const double cz = store((static_cast<Ext>(b.minZ) + b.maxZ) / 2);
    const Ext dx = static_cast<Ext>(b.maxX) - cx, dy = static_cast<Ext>(b.maxY) - cy, dz = static_cast<Ext>(b.maxZ) - cz;
    // Distance from the centre to the box's maximum corner, so the sphere encloses the whole box.
    // Half extents of 3, 0 and 4 give a radius of 5.
    const double r = store(checkedSqrt(dx * dx + dy * dy + dz * dz));
    line(out, 5,
         "<IndexedTriangleSet name=\"" + shapeName + "\" shapeId=\"1\" bvCenter=\"" + FormatFixed(cx, 4) + ' ' +
             FormatFixed(cy, 4) + ' ' + FormatFixed(cz, 4) + "\" bvRadius=\"" + FormatFixed(r, 4) +
             "\" isOptimized=\"true\">");
    // The count comes from the announced number, not from the vector, so the two must agree by the
    // time the document is written.
    line(out, 8, "<Vertices count=\"" + std::to_string(mesh.vertexCount) + "\" normal=\"true\" uv0=\"true\">");
    // Vertex 0 is written from constants and centreU; what vertices[0] holds is not read. The loop
    // therefore starts at 1, and index 0 in a triangle means this line.
    line(out, 10, "<v p=\"0 0 0\" n=\"0 1 0\" t0=\"" + FormatFixed(mesh.centreU, 4) + " 0\" />");
    for (std::size_t i = 1; i < mesh.vertices.size(); ++i) {
        out.append(10, ' ');
        out += vertexLine(mesh.vertices[i]);
        out += "\r\n";
    }
    line(out, 8, "</Vertices>");
    line(out, 8, "<Triangles count=\"" + std::to_string(mesh.triangles.size()) + "\">");
    for (const auto &t : mesh.triangles) {
        out.append(10, ' ');
        out += "<t vi=\"";
        out += std::to_string(t[0]);
        out += ' ';
        out += std::to_string(t[1]);
        out += ' ';
        out += std::to_string(t[2]);
        out += "\" />\r\n";
    }
    line(out, 8, "</Triangles>");
    line(out, 8, "<Subsets count=\"" + std::to_string(mesh.subsets.size()) + "\">");
    // The order matters: the first subset belongs to the first id in materialIds (road, 11), the
    // second to the next (verge, 12).
    for (const Subset &s : mesh.subsets)
        line(out, 10,
             "<Subset firstVertex=\"" + std::to_string(s.firstVertex) + "\" numVertices=\"" +
                 std::to_string(s.numVertices) + "\" firstIndex=\"" + std::to_string(s.firstIndex) +
                 "\" numIndices=\"" + std::to_string(s.numIndices) + "\"/>");
    line(out, 8, "</Subsets>");
    line(out, 6, "</IndexedTriangleSet>");
    line(out, 2, "</Shapes>");
    line(out, 0, "");
    line(out, 2, "<Dynamics>");
    line(out, 2, "</Dynamics>");
    line(out, 0, "");
    line(out, 4, "<Scene>");
    // With transform groups the tag stays open to take them as children, and the block below
    // closes it; otherwise it closes itself. Both tests must use the same flag.
    line(out, 6,
         "<Shape name=\"" + shapeName + "\" static=\"true\" clipDistance=\"500\" nodeId=\"1\" materialIds=\"" +
             (scene.withVerge ? "11, 12" : "11") + "\" shapeId=\"1\" receiveShadows=\"true\"" +
             (scene.transformGroups ? ">" : "/>"));
    if (scene.transformGroups) {
        for (const BranchEnd &e : mesh.ends)
            line(out, 8,
                 "<TransformGroup name=\"XEnd\" translation=\"" + FormatFixed(e.tx, 4) + ' ' + FormatFixed(e.ty, 4) +
                     ' ' + FormatFixed(e.tz, 4) + "\" rotation=\"" + FormatFixed(e.rx, 4) + ' ' +
                     FormatFixed(e.ry, 4) + ' ' + FormatFixed(e.rz, 4) + "\" nodeId=\"12\"/>");
        line(out, 6, "</Shape>");
    }
    line(out, 4, "</Scene>");
    line(out, 0, "</i3D>");
    return out;
}

// Gives two heading lines and two lines per branch, so 4 branches make 10 lines and an empty list
// just the heading.
std::vector<std::string> endCoordinateReport(const std::vector<BranchEnd> &ends) {
    std::vector<std::string> lines;
    lines.emplace_back(38, '-');
    lines.push_back("- Endkoordinaten " + std::to_string(ends.size()) + " Abzweige " + std::string(21, '-'));
    for (const BranchEnd &e : ends) {
        // Same four decimals as in the document, so the values can be compared digit by digit.
        // Both labels are 15 characters long, which lines up the numbers.
        lines.push_back("  translation= " + FormatFixed(e.tx, 4) + ' ' + FormatFixed(e.ty, 4) + ' ' +
                        FormatFixed(e.tz, 4));
        lines.push_back("  rotation=    " + FormatFixed(e.rx, 4) + ' ' + FormatFixed(e.ry, 4) + ' ' +
                        FormatFixed(e.rz, 4));
    }
    return lines;
}

} // namespace kw
