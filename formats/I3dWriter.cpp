/*
 * Forms the i3D text of a mesh, line by line and in file order, and hands it to a sink. One
 * DocumentOut in writeI3dDocument owns the block that every line passes through. Fixed lines reach
 * it through a line callback, while vertex and triangle lines are written straight into it, so the
 * order of the calls is the order of the file. The string overload runs the same path with a sink
 * that appends, which keeps both results identical.
 */
#include "formats/I3dWriter.h"

#include "base/Digits.h"
#include "base/Numbers.h"
#include "base/Text.h"
#include "formats/DocumentOut.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace kw {

namespace {


constexpr std::size_t kIndent = 10;
// Eight numbers, plus 64 for the rest: tags, quotes and blanks take 26 characters and the line end
// 2. Nothing checks the length while a line is written, so a longer tag or another number must be
// counted here first.
constexpr std::size_t kVertexLineRoom = kIndent + 8 * kFixedMaxChars + 64;
// Three indices of up to 11 characters; the fixed text, two blanks and line end come to 15 of the
// 16.
constexpr std::size_t kTriangleLineRoom = kIndent + 3 * 11 + 16;


// Keeps state from line to line, so one object has to serve a whole run of vertices for the kept
// text to pay off. The caller provides the room.
class VertexLineWriter {
  public:
    char *write(char *o, const MeshVertex &v) {
        o = put(o, "<v p=\"");
        o = FormatFixedTo(o, v.x, 4);
        *o++ = ' ';
        o = y_.write(o, v.y);
        *o++ = ' ';
        o = FormatFixedTo(o, v.z, 4);
        o = put(o, "\" n=\"");
        o = nx_.write(o, v.nx);
        *o++ = ' ';
        o = ny_.write(o, v.ny);
        *o++ = ' ';
        o = nz_.write(o, v.nz);
        o = put(o, "\" t0=\"");
        o = u_.write(o, v.u);
        *o++ = ' ';
        o = FormatFixedTo(o, v.v, 4);
        return put(o, "\" />");
    }

  private:
    // One per column, because each compares only with the last value it wrote itself; sharing one
    // between columns would make it miss nearly every time.
    RepeatedNumber y_, nx_, ny_, nz_, u_;
};

void vertexLines(DocumentOut &doc, const std::vector<MeshVertex> &vertices) {
    VertexLineWriter writer;
    // Starts at 1 because vertex 0, the centre, is written by writeI3dDocument from centreU. With
    // an empty vector the loop does not run.
    for (std::size_t i = 1; i < vertices.size(); ++i) {
        // Fetched anew for each line: room may flush and move the write position back to the start
        // of the block.
        char *o = doc.room(kVertexLineRoom);
        std::memset(o, ' ', kIndent);
        o = writer.write(o + kIndent, vertices[i]);
        doc.written(put(o, "\r\n"));
    }
}

// A vertex index; those below 100000 without a division loop. An int takes at most 11
// characters ("-2147483648").
char *putIndex(char *o, int v) {
    if (v < 0 || v >= 100000) return std::to_chars(o, o + 11, v).ptr;
    auto u = static_cast<unsigned>(v);
    // 40705 gives '4', then 705 splits into the pairs "07" and "05"; pairs keep the inner zeros.
    if (u >= 10000) {
        *o++ = static_cast<char>('0' + u / 10000);
        u %= 10000;
        std::memcpy(o, kDigitPairs + 2 * (u / 100), 2);
        std::memcpy(o + 2, kDigitPairs + 2 * (u % 100), 2);
        return o + 4;
    }
    if (u >= 1000) {
        std::memcpy(o, kDigitPairs + 2 * (u / 100), 2);
        std::memcpy(o + 2, kDigitPairs + 2 * (u % 100), 2);
        return o + 4;
    }
    // 305 gives '3' and leaves 5, which must still come out as "05". The one-digit case is
    // therefore an else branch, tested only for values that were below 100 from the start.
    if (u >= 100) {
        *o++ = static_cast<char>('0' + u / 100);
        u %= 100;
    } else if (u < 10) {
        *o = static_cast<char>('0' + u);
        return o + 1;
    }
    std::memcpy(o, kDigitPairs + 2 * u, 2);
    return o + 2;
}

void triangleLines(DocumentOut &doc, const std::vector<std::array<int, 3>> &triangles) {
    for (const auto &t : triangles) {
        char *o = doc.room(kTriangleLineRoom);
        std::memset(o, ' ', kIndent);
        o = put(o + kIndent, "<t vi=\"");
        o = putIndex(o, t[0]);
        *o++ = ' ';
        o = putIndex(o, t[1]);
        *o++ = ' ';
        o = putIndex(o, t[2]);
        doc.written(put(o, "\" />\r\n"));
    }
}

} // namespace

// A fresh writer has nothing kept, so all eight numbers are formed here, by the same code as in
// the document.
std::string vertexLine(const MeshVertex &v) {
    char buf[kVertexLineRoom];
    return std::string(buf, VertexLineWriter().write(buf, v));
}

std::string writeI3dDocument(const I3dScene &scene, const Mesh &mesh) {
    std::string out;
    out.reserve(100 * mesh.vertices.size() + 40 * mesh.triangles.size() + 4096);
    writeI3dDocument(scene, mesh, [&out](std::string_view bytes) { out += bytes; });
    return out;
}

namespace {

using Line = std::function<void(int, std::string_view)>;

// The head of the document: XML declaration, the exporter, texture files and materials.
void headLines(const Line &line, const I3dScene &scene) {
    i3dOpeningLines(line, "Pflasterwerk", scene.program, scene.version);
    line(0, "");
    line(2, "<Files>");
    line(4, "<File fileId=\"1\" filename=\"" + xmlAttributeLatin1(scene.roadTexture) +
                "\" relativePath=\"true\"/>");
    if (scene.withVerge)
        line(4, "<File fileId=\"2\" filename=\"" + xmlAttributeLatin1(scene.vergeTexture) +
                    "\" relativePath=\"true\"/>");
    line(2, "</Files>");
    line(0, "");
    line(2, "<Materials>");
    // Material ids 11 and 12 are repeated in the Shape's materialIds in sceneLines, and the fileId
    // values link to the Files element; change them together.
    line(4, "<Material name=\"road_diffuse\" materialId=\"11\" ambientColor=\"1 1 1\">");
    line(6, "<Texture fileId=\"1\"/>");
    line(4, "</Material>");
    if (scene.withVerge) {
        line(4, "<Material name=\"Edge_diffuse\" materialId=\"12\" ambientColor=\"1 1 1\">");
        line(6, "<Texture fileId=\"2\"/>");
        line(4, "</Material>");
    }
    line(2, "</Materials>");
    line(0, "");
}

// The opening line of the shape with its bounding sphere: the centre of the bounds and the
// distance to their corner.
std::string triangleSetLine(const std::string &shapeName, const MeshBounds &b) {
    // With x from -4 to 10, y flat and z from -24 to 24, the centre is (3, 0, 0), the corner lies
    // (7, 0, 24) away and the radius is 25.
    const double cx = store((static_cast<Ext>(b.minX) + b.maxX) / 2);
    const double cy = store((static_cast<Ext>(b.minY) + b.maxY) / 2);
    const double cz = store((static_cast<Ext>(b.minZ) + b.maxZ) / 2);
    const Ext dx = static_cast<Ext>(b.maxX) - cx, dy = static_cast<Ext>(b.maxY) - cy,
              dz = static_cast<Ext>(b.maxZ) - cz;
    const double r = store(checkedSqrt(dx * dx + dy * dy + dz * dz));
    return "<IndexedTriangleSet name=\"" + shapeName + "\" shapeId=\"1\" bvCenter=\"" + FormatFixed(cx, 4) +
           ' ' + FormatFixed(cy, 4) + ' ' + FormatFixed(cz, 4) + "\" bvRadius=\"" + FormatFixed(r, 4) +
           "\" isOptimized=\"true\">";
}

// The scene: the shape node and, when asked for, a transform group at every branch end.
void sceneLines(const Line &line, const I3dScene &scene, const std::string &shapeName, const Mesh &mesh) {
    line(4, "<Scene>");
    // The road's id comes before the verge's, the same order as the subsets. Without transform
    // groups the element closes itself, so the closing tag below is written only with them.
    line(6, "<Shape name=\"" + shapeName +
                "\" static=\"true\" clipDistance=\"500\" nodeId=\"1\" materialIds=\"" +
                (scene.withVerge ? "11, 12" : "11") + "\" shapeId=\"1\" receiveShadows=\"true\"" +
                (scene.transformGroups ? ">" : "/>"));
    if (scene.transformGroups) {
        for (const BranchEnd &e : mesh.ends)
            line(8, "<TransformGroup name=\"XEnd\" translation=\"" + FormatFixed(e.tx, 4) + ' ' +
                        FormatFixed(e.ty, 4) + ' ' + FormatFixed(e.tz, 4) + "\" rotation=\"" +
                        FormatFixed(e.rx, 4) + ' ' + FormatFixed(e.ry, 4) + ' ' + FormatFixed(e.rz, 4) +
                        "\" nodeId=\"12\"/>");
        line(6, "</Shape>");
    }
    line(4, "</Scene>");
}

} // namespace

// Escapes program and version itself but inserts escapedName as it stands. The i3D element stays
// open; the caller writes its end tag.
void i3dOpeningLines(const std::function<void(int, std::string_view)> &line, const std::string &escapedName,
                     const std::string &program, const std::string &version) {
    line(0, "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>");
    line(0, "<i3D name=\"" + escapedName +
                "\" version=\"1.6\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                "xsi:noNamespaceSchemaLocation=\"http://i3d.giants.ch/schema/i3d-1.6.xsd\">");
    line(2, "<Asset>");
    line(4, "<Export program=\"" + xmlAttributeLatin1(program) + "\" version=\"" +
                xmlAttributeLatin1(version) + "\"/>");
    line(2, "</Asset>");
}

void writeI3dDocument(const I3dScene &scene, const Mesh &mesh, const I3dSink &sink) {
    // The 64 KiB block lives on the stack for the length of this call, and the sink is held by
    // reference.
    DocumentOut doc(sink);
    const Line line = [&doc](int indent, std::string_view text) { doc.line(indent, text); };
    const std::string shapeName = xmlAttributeLatin1(scene.shapeName);

    headLines(line, scene);
    line(2, "<Shapes>");
    line(5, triangleSetLine(shapeName, mesh.bounds));
    // The count is taken from mesh.vertexCount but the lines from mesh.vertices, so the two must
    // agree, centre included.
    line(8, "<Vertices count=\"" + std::to_string(mesh.vertexCount) + "\" normal=\"true\" uv0=\"true\">");
    // This line is index 0 for the triangles, so it has to come before the others.
    line(10, "<v p=\"0 0 0\" n=\"0 1 0\" t0=\"" + FormatFixed(mesh.centreU, 4) + " 0\" />");
    vertexLines(doc, mesh.vertices);
    line(8, "</Vertices>");
    line(8, "<Triangles count=\"" + std::to_string(mesh.triangles.size()) + "\">");
    triangleLines(doc, mesh.triangles);
    line(8, "</Triangles>");
    line(8, "<Subsets count=\"" + std::to_string(mesh.subsets.size()) + "\">");
    // firstIndex and numIndices count indices, three to a triangle: firstIndex 300 means triangle
    // 100.
    for (const Subset &s : mesh.subsets)
        line(10, "<Subset firstVertex=\"" + std::to_string(s.firstVertex) + "\" numVertices=\"" +
                     std::to_string(s.numVertices) + "\" firstIndex=\"" + std::to_string(s.firstIndex) +
                     "\" numIndices=\"" + std::to_string(s.numIndices) + "\"/>");
    line(8, "</Subsets>");
    line(6, "</IndexedTriangleSet>");
    line(2, "</Shapes>");
    line(0, "");
    line(2, "<Dynamics>");
    line(2, "</Dynamics>");
    line(0, "");
    sceneLines(line, scene, shapeName, mesh);
    line(0, "</i3D>");
    // DocumentOut has no destructor that flushes; without this call the last, partly filled block
    // would never reach the sink.
    doc.flush();
}

} // namespace kw
