// The binary glTF file read back: its container, and every vertex, normal, texture
// coordinate and triangle of the mesh in the accessors the primitives name.
#include "formats/GltfWriter.h"
#include "formats/SceneParts.h"
#include "tests/support/Json.h"
#include "tests/support/WriterCrossings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>

namespace {

using kwtest::Json;

// Writes glTF in memory, takes it apart with a small reader of its own and compares the content
// with the mesh and the inputs it came from. readGlb checks the container and splits it into
// parsed JSON and the binary chunk; elements then follows an accessor through its buffer view into
// that chunk, where u32 and f32 decode single numbers. Bytes are put together in little-endian
// order by hand, so the host's byte order plays no part, and b.at throws when an offset runs past
// the end. The parameterised tests run on the crossings of writerCases; the others check JSON,
// rotations and image names directly.
std::uint32_t u32(const std::string &b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<std::size_t>(i)));
    return v;
}
// u32 has already settled the byte order, so the bits are copied as they are; memcpy does this
// without breaking the aliasing rules.
float f32(const std::string &b, std::size_t at) {
    const std::uint32_t bits = u32(b, at);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The container, checked on the way: header, JSON chunk, binary chunk.
struct Glb {
    Json json;
    std::string bin;
};

// Walks the file by its own lengths: 12 bytes of header (magic, version, total length), then two
// chunks, each with 4 bytes of length, 4 bytes of type and its data. The checks are EXPECT because
// ASSERT needs a function that returns void.
Glb readGlb(const std::string &file) {
    Glb g;
    // 12 bytes of header and twice 8 bytes of chunk header, the least a file with two chunks can
    // have.
    EXPECT_GE(file.size(), 28u);
    EXPECT_EQ(file.substr(0, 4), "glTF");
    EXPECT_EQ(u32(file, 4), 2u);
    EXPECT_EQ(u32(file, 8), file.size());
    const std::uint32_t jsonLength = u32(file, 12);
    // Chunks must end on a multiple of four bytes, which keeps the numbers of the binary chunk
    // aligned in the file.
    EXPECT_EQ(jsonLength % 4, 0u);
    EXPECT_EQ(file.substr(16, 4), std::string("JSON"));
    g.json = kwtest::JsonReader::parse(file.substr(20, jsonLength));
    const std::size_t binAt = 20 + jsonLength;
    const std::uint32_t binLength = u32(file, binAt);
    EXPECT_EQ(binLength % 4, 0u);
    // The length is given because a string built from the bare literal would end before the zero
    // byte, which is part of the type.
    EXPECT_EQ(file.substr(binAt + 4, 4), std::string("BIN\0", 4));
    // The binary chunk reaches exactly to the end of the file, so no third chunk or stray byte
    // follows.
    EXPECT_EQ(binAt + 8 + binLength, file.size());
    g.bin = file.substr(binAt + 8, binLength);
    EXPECT_EQ(g.json["buffers"].size(), 1u);
    // The format would let the chunk be up to three bytes longer than the buffer, for padding.
    // Here the two must be equal, which fits data made of four-byte numbers.
    EXPECT_EQ(g.json["buffers"][0]["byteLength"].index(), binLength);
    return g;
}

// The elements of an accessor as floats (or indices), `n` per element.
std::vector<double> elements(const Glb &g, std::size_t accessor, int n) {
    const Json &a = g.json["accessors"][accessor];
    const Json &view = g.json["bufferViews"][a["bufferView"].index()];
    // The view's offset counts from the start of the buffer and the accessor's from the start of
    // the view, so they add up. The elements are read as tightly packed, without a stride.
    const std::size_t start = view["byteOffset"].index() + a["byteOffset"].index();
    const std::size_t count = a["count"].index() * static_cast<std::size_t>(n);
    // Floats and indices both take four bytes: 10 positions of 3 numbers are 30 numbers and need
    // 120 bytes of the view.
    EXPECT_LE(a["byteOffset"].index() + 4 * count, view["byteLength"].index());
    std::vector<double> out;
    const bool isFloat = a["componentType"].number == 5126;
    EXPECT_TRUE(isFloat || a["componentType"].number == 5125);
    for (std::size_t i = 0; i < count; ++i)
        out.push_back(isFloat ? f32(g.bin, start + 4 * i) : u32(g.bin, start + 4 * i));
    return out;
}

// A number of the JSON text read as the float it stands for (the shortest text that reads
// back as that float).
float asFloat(const Json &j) {
    // Goes from the text straight to float; by way of a double the value would be rounded twice.
    return std::strtof(j.text.c_str(), nullptr);
}

// Carries no state beyond the parameter. The plain TESTs below share its name but not the class,
// so they have no GetParam.
class GltfFile : public ::testing::TestWithParam<kwtest::WriterCase> {};

// Expects one primitive for each subset of the mesh, in the same order, with the material of the
// same number.
TEST_P(GltfFile, PrimitivesHoldTheMeshOfTheRunPerMaterial) {
    const kw::CrossingInputs &in = GetParam().in;
    const kw::Mesh mesh = kwtest::meshOf(in);
    const kw::I3dScene scene = kw::i3dScene(in);
    const Glb g = readGlb(kw::writeGlb(scene, mesh));

    const Json &prims = g.json["meshes"][0]["primitives"];
    // These stop the test on a mismatch, because the loop uses k as an index into the primitives,
    // the subsets and the materials alike.
    ASSERT_EQ(prims.size(), mesh.subsets.size());
    ASSERT_EQ(g.json["materials"].size(), mesh.subsets.size());
    for (std::size_t k = 0; k < prims.size(); ++k) {
        SCOPED_TRACE(k);
        const Json &p = prims[k];
        const kw::Subset &s = mesh.subsets[k];
        // Mode 4 is a plain list of triangles: three indices in a row make one triangle.
        EXPECT_EQ(p["mode"].number, 4);
        EXPECT_EQ(p["material"].index(), k);
        // Subset 0 is the road and the one after it the verge. The material's name is the cleaned
        // one, while the extras keep the texture as typed.
        const std::string texture = k == 0 ? in.TexturFileName : in.RandTexFileName;
        EXPECT_EQ(g.json["materials"][k]["name"].text, kw::materialName(texture));
        EXPECT_EQ(g.json["materials"][k]["extras"]["texture"].text, texture);

        const std::vector<double> pos = elements(g, p["attributes"]["POSITION"].index(), 3);
        const std::vector<double> nrm = elements(g, p["attributes"]["NORMAL"].index(), 3);
        const std::vector<double> tex = elements(g, p["attributes"]["TEXCOORD_0"].index(), 2);
        const std::vector<double> idx = elements(g, p["indices"].index(), 1);
        ASSERT_EQ(idx.size(), static_cast<std::size_t>(s.numIndices));

        // The part's first vertex: where its triangles' smallest index lies.
        int first = mesh.vertexCount;
        // firstIndex and numIndices count indices, three to a triangle: 300 and 60 mean the
        // triangles 100 to 119. The search starts at vertexCount, which is above any valid index.
        for (int t = s.firstIndex / 3; t < (s.firstIndex + s.numIndices) / 3; ++t)
            for (int v : mesh.triangles[static_cast<std::size_t>(t)])
                first = std::min(first, v);
        // Indices in the file count from the part's own first vertex, so first is added back
        // before comparing. For i = 7 this is the third triangle of the part and its second
        // corner, which also pins down the order of triangles and corners.
        for (std::size_t i = 0; i < idx.size(); ++i) {
            const auto t = static_cast<std::size_t>(s.firstIndex) / 3 + i / 3;
            ASSERT_EQ(static_cast<int>(idx[i]) + first, mesh.triangles[t][i % 3]) << i;
        }

        const std::size_t count = pos.size() / 3;
        // Starts beyond any coordinate of these crossings, so the first vertex replaces both
        // bounds.
        std::array<double, 3> lo{1e30, 1e30, 1e30}, hi{-1e30, -1e30, -1e30};
        for (std::size_t i = 0; i < count; ++i) {
            const kw::MeshVertex v = kwtest::fileVertex(mesh, static_cast<std::size_t>(first) + i);
            // The file holds floats, so the mesh's doubles are rounded the same way and then
            // compared exactly, without a tolerance.
            ASSERT_EQ(pos[3 * i], static_cast<float>(v.x)) << i;
            ASSERT_EQ(pos[3 * i + 1], static_cast<float>(v.y)) << i;
            ASSERT_EQ(pos[3 * i + 2], static_cast<float>(v.z)) << i;
            ASSERT_EQ(nrm[3 * i], static_cast<float>(v.nx)) << i;
            ASSERT_EQ(nrm[3 * i + 1], static_cast<float>(v.ny)) << i;
            ASSERT_EQ(nrm[3 * i + 2], static_cast<float>(v.nz)) << i;
            // glTF measures v from the top of the image, the i3D file from the bottom.
            ASSERT_EQ(tex[2 * i], static_cast<float>(v.u)) << i;
            // A v of 0.25 becomes 0.75. The tolerance is for the subtraction, whose result depends
            // on whether it happens before or after the rounding to float.
            ASSERT_NEAR(tex[2 * i + 1], 1 - v.v, 1e-6) << i;
            for (int c = 0; c < 3; ++c) {
                lo[static_cast<std::size_t>(c)] =
                    std::min(lo[static_cast<std::size_t>(c)], pos[3 * i + static_cast<std::size_t>(c)]);
                hi[static_cast<std::size_t>(c)] =
                    std::max(hi[static_cast<std::size_t>(c)], pos[3 * i + static_cast<std::size_t>(c)]);
            }
        }
        // glTF demands min and max on the positions' accessor. They are compared with the bounds
        // of the stored floats, not of the mesh's doubles, since a bound rounded differently could
        // exclude a stored point.
        const Json &a = g.json["accessors"][p["attributes"]["POSITION"].index()];
        for (std::size_t c = 0; c < 3; ++c) {
            EXPECT_EQ(asFloat(a["min"][c]), lo[c]) << c;
            EXPECT_EQ(asFloat(a["max"][c]), hi[c]) << c;
        }
    }
}

TEST_P(GltfFile, BranchEndsAreChildNodesOnlyWithTransformGroups) {
    const kw::CrossingInputs &in = GetParam().in;
    const kw::Mesh mesh = kwtest::meshOf(in);
    const Glb g = readGlb(kw::writeGlb(kw::i3dScene(in), mesh));

    // One root in the scene: the branch ends may hang below the shape's node but not stand beside
    // it.
    EXPECT_EQ(g.json["scenes"][g.json["scene"].index()]["nodes"].size(), 1u);
    const Json &nodes = g.json["nodes"];
    const Json &shape = nodes[0];
    EXPECT_EQ(shape["name"].text, kw::shapeName(in));
    EXPECT_EQ(g.json["meshes"][shape["mesh"].index()]["name"].text, kw::shapeName(in));
    // Without transform groups the children entry has to be absent altogether, not an empty list.
    if (!in.TransformGroups) {
        EXPECT_EQ(nodes.size(), 1u);
        EXPECT_FALSE(shape.has("children"));
        return;
    }
    // The loop reads a child for each branch end, so a differing count ends the test here.
    ASSERT_EQ(shape["children"].size(), mesh.ends.size());
    for (std::size_t i = 0; i < mesh.ends.size(); ++i) {
        // The children are found through their indices in the shape's node, so their place in the
        // node list does not matter, but their order must be that of the ends.
        const Json &n = nodes[shape["children"][i].index()];
        const kw::BranchEnd &e = mesh.ends[i];
        EXPECT_EQ(n["name"].text, "XEnd." + std::to_string(i + 1));
        EXPECT_EQ(asFloat(n["translation"][0]), static_cast<float>(e.tx));
        EXPECT_EQ(asFloat(n["translation"][1]), static_cast<float>(e.ty));
        EXPECT_EQ(asFloat(n["translation"][2]), static_cast<float>(e.tz));
        // A turn about the vertical by ry degrees, counter-clockwise seen from above.
        const double half = e.ry * std::numbers::pi / 360;
        EXPECT_EQ(n["rotation"][0].number, 0.0);
        // A quaternion holds the sine and cosine of half the angle, hence the division by 360
        // instead of 180: a ry of 90 gives 45 degrees and about 0.7071 for both y and w.
        EXPECT_NEAR(n["rotation"][1].number, std::sin(half), 1e-7);
        EXPECT_EQ(n["rotation"][2].number, 0.0);
        EXPECT_NEAR(n["rotation"][3].number, std::cos(half), 1e-7);
    }
}

INSTANTIATE_TEST_SUITE_P(Crossings, GltfFile, kwtest::writerCases());

TEST(GltfFile, PngAndJpegTexturesAreImagesByUriDdsOnlyNamed) {
    kw::CrossingInputs in = kwtest::reflexYWithVerge();
    const kw::Mesh mesh = kwtest::meshOf(in);
    // The textures show in the JSON alone, so the binary container is left out here.
    const Json dds = kwtest::JsonReader::parse(kw::gltfJson(kw::i3dScene(in), mesh));
    // road_diffuse.dds is named only; "Rand Gras.png" is an image.
    EXPECT_FALSE(dds["materials"][0]["pbrMetallicRoughness"].has("baseColorTexture"));
    // Textures are numbered apart from materials: the verge is material 1, but its texture is
    // number 0 because the road's DDS adds none.
    EXPECT_EQ(dds["materials"][1]["pbrMetallicRoughness"]["baseColorTexture"]["index"].index(), 0u);
    ASSERT_EQ(dds["images"].size(), 1u);
    // The same file name is written in two ways: percent-encoded as a URI here, with an underscore
    // as the material's name below.
    EXPECT_EQ(dds["images"][0]["uri"].text, "Rand%20Gras.png");
    EXPECT_EQ(dds["textures"][0]["source"].index(), 0u);
    EXPECT_EQ(dds["materials"][1]["name"].text, "Rand_Gras.png");

    // Just the texture's name changes, so the mesh built above still fits. With no image left the
    // arrays must be missing, since glTF does not allow empty ones.
    in.RandTexFileName = "verge_diffuse.dds";
    const Json none = kwtest::JsonReader::parse(kw::gltfJson(kw::i3dScene(in), mesh));
    EXPECT_FALSE(none.has("images"));
    EXPECT_FALSE(none.has("textures"));
}

// The composition of the three turns, applied z first, then x, then y, against matrices.
TEST(GltfFile, RotationQuaternionTurnsLikeTheEulerAngles) {
    // Turns v by a unit quaternion without building a matrix: with u = (x, y, z) and t = 2 (u ×
    // v), the result is v + w t + u × t.
    const auto turn = [](const std::array<double, 4> &q, std::array<double, 3> v) {
        // v' = q v q*
        const double x = q[0], y = q[1], z = q[2], w = q[3];
        const std::array<double, 3> t{2 * (y * v[2] - z * v[1]), 2 * (z * v[0] - x * v[2]),
                                      2 * (x * v[1] - y * v[0])};
        return std::array<double, 3>{v[0] + w * t[0] + (y * t[2] - z * t[1]),
                                     v[1] + w * t[1] + (z * t[0] - x * t[2]),
                                     v[2] + w * t[2] + (x * t[1] - y * t[0])};
    };
    const auto matrix = [](double rx, double ry, double rz, std::array<double, 3> v) {
        const double a = rx * std::numbers::pi / 180, b = ry * std::numbers::pi / 180,
                     c = rz * std::numbers::pi / 180;
        // The braces build the new vector completely from the old one before it is assigned, so no
        // component is read after it has changed.
        v = {std::cos(c) * v[0] - std::sin(c) * v[1], std::sin(c) * v[0] + std::cos(c) * v[1], v[2]}; // z
        v = {v[0], std::cos(a) * v[1] - std::sin(a) * v[2], std::sin(a) * v[1] + std::cos(a) * v[2]}; // x
        return std::array<double, 3>{std::cos(b) * v[0] + std::sin(b) * v[2], v[1],
                                     -std::sin(b) * v[0] + std::cos(b) * v[2]}; // y
    };
    // Turns about a single axis come first, then mixtures, in which a wrong order of the three
    // turns would show. Turned vectors are compared rather than quaternions, because q and -q
    // describe the same turn.
    for (const auto &r : {std::array<double, 3>{0, 180, 0},
                          {0, 300, 0},
                          {30, 0, 0},
                          {0, 0, 45},
                          {10, 20, 30},
                          {-75, 120, 200}}) {
        const std::array<double, 4> q = kw::rotationQuaternion(r[0], r[1], r[2]);
        // A rotation is linear, so agreement on the three unit vectors means agreement on any
        // vector.
        for (const auto &v : {std::array<double, 3>{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}) {
            const auto a = turn(q, v), b = matrix(r[0], r[1], r[2], v);
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(a[static_cast<std::size_t>(c)], b[static_cast<std::size_t>(c)], 1e-12)
                    << r[0] << ' ' << r[1] << ' ' << r[2];
        }
    }
}

TEST(GltfFile, OnlyPngAndJpegNamesAreImagesWhateverTheCase) {
    for (const char *name : {"a.png", "B.PNG", "c.jpg", "d.JPEG", "ordner/e.Jpg"})
        EXPECT_TRUE(kw::isGltfImage(name)) << name;
    // The extension at the very end decides: "png" has no dot, "f.png.dds" ends in another
    // extension, and in "ordner.png/h" the extension belongs to the folder. An empty name is
    // simply no image.
    for (const char *name : {"road_diffuse.dds", "png", "f.png.dds", "g.pngx", "ordner.png/h", ""})
        EXPECT_FALSE(kw::isGltfImage(name)) << name;
}

} // namespace
