/*
 * Turns a mesh into the two halves of a glTF file, the JSON text and one binary buffer, and packs
 * them as the two chunks of a .glb. The halves are tied together only by numbers: parts, views and
 * accessors are counted off in the same order on both sides, so a change to the buffer's contents
 * needs the matching change in the JSON. document() works out parts, vertex ranges and layout once
 * and forms both halves from them. The public functions keep the JSON alone or pad both halves and
 * send them to a sink.
 */
#include "formats/GltfWriter.h"

#include "formats/JsonWriter.h"
#include "formats/SceneParts.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace kw {

namespace {

constexpr int kFloat = 5126, kUnsignedInt = 5125;
constexpr int kArrayBuffer = 34962, kElementArrayBuffer = 34963;
constexpr int kTriangles = 4;

// glTF data is little-endian, so the bytes are taken out by shifts, lowest first, whatever the
// byte order of the machine: 0x46546C67 gives 67 6C 54 46, the letters "glTF".
void putU32(char *o, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        o[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void putF32(char *o, float f) {
    putU32(o, std::bit_cast<std::uint32_t>(f));
}

// The vertex as the i3D file has it: the centre vertex is written there as fixed values.
MeshVertex fileVertex(const Mesh &mesh, std::size_t i) {
    // mesh.vertices[0] is not read here; the bounds and the buffer both get their vertices from
    // this function, so they agree on the centre.
    if (i == 0) return {0, 0, 0, 0, 1, 0, mesh.centreU, 0};
    return mesh.vertices[i];
}

// A part's vertices: the range of vertex indices its triangles use.
struct PartRange {
    int first = 0, count = 0;
    std::array<float, 3> min{}, max{};
};

// The binary buffer: positions, normals, texture coordinates of every vertex, then the
// indices of every part relative to its range's first vertex; four byte units throughout.
struct Layout {
    // With 10 vertices and 12 indices the normals start at byte 120, the texture coordinates at
    // 240 and the indices at 320, and the whole takes 368 bytes. The size is a multiple of 4 for
    // any counts.
    std::size_t n = 0, nIndices = 0;
    std::size_t positions() const { return 0; }
    std::size_t normals() const { return 12 * n; }
    std::size_t texcoords() const { return 24 * n; }
    std::size_t indices() const { return 32 * n; }
    std::size_t size() const { return 32 * n + 4 * nIndices; }
};

std::vector<PartRange> partRanges(const Mesh &mesh, const std::vector<MeshPart> &parts) {
    std::vector<PartRange> ranges;
    for (const MeshPart &p : parts) {
        // Start values that the first vertex replaces. Triangles using vertices 5 to 9 give first
        // = 5 and count = 5; a vertex in between belongs to the range even if no triangle of the
        // part uses it.
        int lo = std::numeric_limits<int>::max(), hi = -1;
        const int firstTri = p.subset.firstIndex / 3, nTri = p.subset.numIndices / 3;
        for (int t = firstTri; t < firstTri + nTri; ++t)
            for (const int v : mesh.triangles[static_cast<std::size_t>(t)]) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
        PartRange r;
        r.first = lo;
        r.count = hi - lo + 1;
        r.min = {std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                 std::numeric_limits<float>::max()};
        r.max = {-r.min[0], -r.min[0], -r.min[0]};
        for (int i = lo; i <= hi; ++i) {
            // The bounds are taken after rounding to float, from the same values that go into the
            // buffer, because glTF wants the min and max of an accessor to match the stored data.
            const MeshVertex v = fileVertex(mesh, static_cast<std::size_t>(i));
            const float p3[3] = {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
            for (int k = 0; k < 3; ++k) {
                r.min[k] = std::min(r.min[k], p3[k]);
                r.max[k] = std::max(r.max[k], p3[k]);
            }
        }
        ranges.push_back(r);
    }
    return ranges;
}

std::string binaryBuffer(const Mesh &mesh, const std::vector<MeshPart> &parts,
                         const std::vector<PartRange> &ranges, const Layout &lay) {
    std::string bin(lay.size(), '\0');
    char *pos = bin.data() + lay.positions();
    char *nrm = bin.data() + lay.normals();
    char *tex = bin.data() + lay.texcoords();
    for (std::size_t i = 0; i < lay.n; ++i) {
        const MeshVertex v = fileVertex(mesh, i);
        putF32(pos + 12 * i, static_cast<float>(v.x));
        putF32(pos + 12 * i + 4, static_cast<float>(v.y));
        putF32(pos + 12 * i + 8, static_cast<float>(v.z));
        putF32(nrm + 12 * i, static_cast<float>(v.nx));
        putF32(nrm + 12 * i + 4, static_cast<float>(v.ny));
        putF32(nrm + 12 * i + 8, static_cast<float>(v.nz));
        putF32(tex + 8 * i, static_cast<float>(v.u));
        putF32(tex + 8 * i + 4, static_cast<float>(1 - static_cast<long double>(v.v)));
    }
    // The parts' indices follow each other without a gap, in the order of `parts`; accessors()
    // counts its offsets the same way.
    char *idx = bin.data() + lay.indices();
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const int firstTri = parts[k].subset.firstIndex / 3, nTri = parts[k].subset.numIndices / 3;
        for (int t = firstTri; t < firstTri + nTri; ++t)
            for (const int v : mesh.triangles[static_cast<std::size_t>(t)]) {
                // Indices count from the accessor's first vertex, not from the start of the shared
                // arrays: vertex 7 of a range that starts at 5 is written as 2.
                putU32(idx, static_cast<std::uint32_t>(v - ranges[k].first));
                idx += 4;
            }
    }
    return bin;
}

void floats(JsonWriter &j, const float *v, int n) {
    j.beginArray();
    for (int i = 0; i < n; ++i)
        j.value(v[i]);
    j.endArray();
}

void bufferViews(JsonWriter &j, const Layout &lay) {
    // The parts' accessors share the vertex views, which therefore state their stride.
    const auto view = [&j](std::size_t offset, std::size_t length, int target, int stride) {
        j.beginObject()
            .key("buffer")
            .value(0)
            .key("byteOffset")
            .value(offset)
            .key("byteLength")
            .value(length);
        // glTF allows a stride only for vertex data, so the index view passes 0 and the member is
        // left out.
        if (stride) j.key("byteStride").value(stride);
        j.key("target").value(target).endObject();
    };
    j.key("bufferViews").beginArray();
    view(lay.positions(), 12 * lay.n, kArrayBuffer, 12);
    view(lay.normals(), 12 * lay.n, kArrayBuffer, 12);
    view(lay.texcoords(), 8 * lay.n, kArrayBuffer, 8);
    view(lay.indices(), 4 * lay.nIndices, kElementArrayBuffer, 0);
    j.endArray();
}

// Per part four accessors: POSITION, NORMAL, TEXCOORD_0, indices.
void accessors(JsonWriter &j, const std::vector<MeshPart> &parts, const std::vector<PartRange> &ranges) {
    const auto accessor = [&j](int view, std::size_t offset, std::size_t count, const char *type,
                               int component) {
        // Leaves the object open, so that the POSITION accessor can add its min and max, which
        // glTF requires there; the caller closes it.
        j.beginObject().key("bufferView").value(view).key("byteOffset").value(offset);
        j.key("componentType").value(component).key("count").value(count).key("type").value(type);
    };
    j.key("accessors").beginArray();
    std::size_t indexOffset = 0;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const PartRange &r = ranges[k];
        const auto first = static_cast<std::size_t>(r.first), count = static_cast<std::size_t>(r.count);
        accessor(0, 12 * first, count, "VEC3", kFloat);
        j.key("min");
        floats(j, r.min.data(), 3);
        j.key("max");
        floats(j, r.max.data(), 3);
        j.endObject();
        accessor(1, 12 * first, count, "VEC3", kFloat);
        j.endObject();
        accessor(2, 8 * first, count, "VEC2", kFloat);
        j.endObject();
        // Dividing first drops an incomplete last triangle (7 indices count as 6), as partRanges()
        // and binaryBuffer() do, so count and offset fit the indices really written.
        const auto nIdx = static_cast<std::size_t>(parts[k].subset.numIndices / 3 * 3);
        accessor(3, 4 * indexOffset, nIdx, "SCALAR", kUnsignedInt);
        j.endObject();
        indexOffset += nIdx;
    }
    j.endArray();
}

// Percent-encodes what a relative URI reference may not hold as it is. A Windows folder
// separator becomes '/', and a colon is always encoded: in the first segment it would make
// "C:/Karten/v.png" a URI of the scheme "C" instead of a path.
std::string uriOf(const std::string &file) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri;
    for (char c : file) {
        if (c == '\\') c = '/';
        const auto u = static_cast<unsigned char>(c);
        // The test goes byte by byte, so a UTF-8 letter becomes several escapes: "Karten\Straße
        // 1.png" gives "Karten/Stra%C3%9Fe%201.png". The percent sign is not in the list and
        // becomes %25.
        const bool plain = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                           std::strchr("-._~/!$&'()*+,;=@", c) != nullptr;
        // strchr also finds the closing zero of its string, so a zero byte would count as plain
        // without this test.
        if (plain && u != 0) {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[u >> 4];
            uri += kHex[u & 15];
        }
    }
    return uri;
}

void materials(JsonWriter &j, const std::vector<MeshPart> &parts) {
    j.key("materials").beginArray();
    // Counts only the parts whose texture can be an image. With a DDS road and a PNG verge the
    // verge gets index 0; the images below are picked by the same test in the same order, so the
    // numbers fit.
    int image = 0;
    for (const MeshPart &p : parts) {
        j.beginObject().key("name").value(p.material);
        j.key("pbrMetallicRoughness").beginObject();
        if (isGltfImage(p.texture))
            j.key("baseColorTexture").beginObject().key("index").value(image++).endObject();
        // glTF takes a missing metallicFactor as 1, which is full metal.
        j.key("metallicFactor").value(0.0f).endObject();
        j.key("extras").beginObject().key("texture").value(p.texture).endObject();
        j.endObject();
    }
    j.endArray();
    // glTF does not allow these arrays to be empty, so both members are left out.
    if (image == 0) return;
    j.key("textures").beginArray();
    for (int i = 0; i < image; ++i)
        j.beginObject().key("source").value(i).endObject();
    j.endArray();
    j.key("images").beginArray();
    for (const MeshPart &p : parts)
        if (isGltfImage(p.texture)) j.beginObject().key("uri").value(uriOf(p.texture)).endObject();
    j.endArray();
}

void nodes(JsonWriter &j, const I3dScene &scene, const Mesh &mesh) {
    const bool ends = scene.transformGroups && !mesh.ends.empty();
    j.key("nodes").beginArray();
    j.beginObject().key("name").value(scene.shapeName).key("mesh").value(0);
    if (ends) {
        j.key("children").beginArray();
        // Node 0 is the mesh, so mesh.ends[0] is node 1 and is named "XEnd.1".
        for (std::size_t i = 1; i <= mesh.ends.size(); ++i)
            j.value(i);
        j.endArray();
    }
    j.endObject();
    if (ends) {
        for (std::size_t i = 0; i < mesh.ends.size(); ++i) {
            const BranchEnd &e = mesh.ends[i];
            const float t[3] = {static_cast<float>(e.tx), static_cast<float>(e.ty), static_cast<float>(e.tz)};
            const std::array<double, 4> q = rotationQuaternion(e.rx, e.ry, e.rz);
            const float r[4] = {static_cast<float>(q[0]), static_cast<float>(q[1]), static_cast<float>(q[2]),
                                static_cast<float>(q[3])};
            j.beginObject().key("name").value("XEnd." + std::to_string(i + 1));
            j.key("translation");
            floats(j, t, 3);
            j.key("rotation");
            floats(j, r, 4);
            j.endObject();
        }
    }
    j.endArray();
}

std::string json(const I3dScene &scene, const Mesh &mesh, const std::vector<MeshPart> &parts,
                 const std::vector<PartRange> &ranges, const Layout &lay) {
    JsonWriter j;
    j.beginObject();
    j.key("asset").beginObject().key("version").value("2.0");
    j.key("generator").value(generatorStamp(scene));
    j.endObject();
    j.key("scene").value(0);
    j.key("scenes")
        .beginArray()
        .beginObject()
        .key("nodes")
        .beginArray()
        .value(0)
        .endArray()
        .endObject()
        .endArray();
    nodes(j, scene, mesh);
    j.key("meshes").beginArray().beginObject().key("name").value(scene.shapeName);
    j.key("primitives").beginArray();
    for (std::size_t k = 0; k < parts.size(); ++k) {
        // Part 1 has the accessors 4, 5 and 6 for its vertices and 7 for its indices. Material k
        // belongs to part k, as materials() writes one for each part.
        const int a = static_cast<int>(4 * k);
        j.beginObject().key("attributes").beginObject();
        j.key("POSITION").value(a).key("NORMAL").value(a + 1).key("TEXCOORD_0").value(a + 2).endObject();
        j.key("indices").value(a + 3).key("material").value(k).key("mode").value(kTriangles).endObject();
    }
    j.endArray().endObject().endArray();
    materials(j, parts);
    accessors(j, parts, ranges);
    bufferViews(j, lay);
    j.key("buffers").beginArray().beginObject().key("byteLength").value(lay.size()).endObject().endArray();
    j.endObject();
    return j.text();
}

struct Document {
    std::string json, bin;
};

Document document(const I3dScene &scene, const Mesh &mesh) {
    // Has to come first: the steps after it narrow the mesh's numbers to float without a further
    // test.
    requireFloatRange(mesh, scene.transformGroups, "glTF");
    const std::vector<MeshPart> parts = meshParts(scene, mesh);
    const std::vector<PartRange> ranges = partRanges(mesh, parts);
    Layout lay;
    lay.n = mesh.vertices.size();
    for (const MeshPart &p : parts)
        lay.nIndices += static_cast<std::size_t>(p.subset.numIndices / 3 * 3);
    return {json(scene, mesh, parts, ranges, lay), binaryBuffer(mesh, parts, ranges, lay)};
}

} // namespace

std::string gltfJson(const I3dScene &scene, const Mesh &mesh) {
    return document(scene, mesh).json;
}

void writeGlb(const I3dScene &scene, const Mesh &mesh, const I3dSink &sink) {
    Document doc = document(scene, mesh);
    // A chunk must fill a multiple of 4 bytes, JSON padded with spaces and binary data with zeros.
    // A length of 101 gets 3 more; at 104 the outer % 4 turns 4 into 0.
    doc.json.append((4 - doc.json.size() % 4) % 4, ' ');
    doc.bin.append((4 - doc.bin.size() % 4) % 4, '\0');
    char header[20];
    putU32(header, 0x46546C67); // "glTF"
    putU32(header + 4, 2);
    // The whole file: 12 bytes of file header, 8 for the length and type of each chunk, and the
    // padded data. JSON of 104 bytes and a buffer of 368 give 500.
    putU32(header + 8, static_cast<std::uint32_t>(12 + 8 + doc.json.size() + 8 + doc.bin.size()));
    putU32(header + 12, static_cast<std::uint32_t>(doc.json.size()));
    putU32(header + 16, 0x4E4F534A); // "JSON"
    sink(std::string_view(header, sizeof header));
    sink(doc.json);
    // The start of `header` is used again here, so the sink must be done with a piece by the time
    // it returns.
    putU32(header, static_cast<std::uint32_t>(doc.bin.size()));
    putU32(header + 4, 0x004E4942); // "BIN"
    sink(std::string_view(header, 8));
    sink(doc.bin);
}

std::string writeGlb(const I3dScene &scene, const Mesh &mesh) {
    std::string out;
    writeGlb(scene, mesh, [&out](std::string_view bytes) { out += bytes; });
    return out;
}

} // namespace kw
