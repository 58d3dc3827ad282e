// The OBJ file and its material library read back line by line.
#include "formats/ObjWriter.h"
#include "formats/FileFormat.h"
#include "formats/SceneParts.h"
#include "tests/support/WriterCrossings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits on white space, so runs of blanks vanish. An empty line gives an empty word list, which
// is why callers test empty() before looking at w[0]. A CR anywhere is an error, as these files
// use bare LF.
std::vector<std::vector<std::string>> lineWords(const std::string &text) {
    std::vector<std::vector<std::string>> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        EXPECT_EQ(line.find('\r'), std::string::npos);
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string s; words >> s;)
            w.push_back(s);
        lines.push_back(w);
    }
    return lines;
}

// A number of a v, vt or vn line: always with a decimal point, never an exponent.
float number(const std::string &text) {
    EXPECT_NE(text.find('.'), std::string::npos) << text;
    EXPECT_EQ(text.find_first_of("eE,"), std::string::npos) << text;
    // strtof stops at the first character it cannot use; the end pointer must reach the end of the
    // word, otherwise trailing rubbish would go unnoticed.
    char *end = nullptr;
    const float x = std::strtof(text.c_str(), &end);
    EXPECT_EQ(end, text.c_str() + text.size()) << text;
    return x;
}

class ObjFile : public ::testing::TestWithParam<kwtest::WriterCase> {};

// Reads the file in one pass, collecting vertices, faces and groups, and afterwards compares them
// with the mesh. Faces count towards the group opened last, so the order of the lines matters.
TEST_P(ObjFile, EveryVertexAndTriangleInOneGroupPerMaterial) {
    const kw::CrossingInputs &in = GetParam().in;
    const kw::Mesh mesh = kwtest::meshOf(in);
    const kw::ObjDocuments d = kw::writeObj(kw::i3dScene(in), mesh, "k.mtl");

    std::vector<std::vector<float>> v, vt, vn;
    std::vector<std::string> groups, used;
    std::vector<std::size_t> facesPerGroup;
    std::vector<std::array<int, 3>> faces;
    int objects = 0;
    for (const auto &w : lineWords(d.obj)) {
        if (w.empty() || w[0] == "#") continue;
        if (w[0] == "v" || w[0] == "vt" || w[0] == "vn") {
            std::vector<float> xs;
            for (std::size_t i = 1; i < w.size(); ++i)
                xs.push_back(number(w[i]));
            (w[0] == "v" ? v : w[0] == "vt" ? vt : vn).push_back(xs);
        } else if (w[0] == "f") {
            ASSERT_EQ(w.size(), 4u);
            std::array<int, 3> t{};
            for (std::size_t i = 0; i < 3; ++i) {
                // position/texture/normal: one index for all three
                const std::string &ref = w[i + 1];
                const std::string one = ref.substr(0, ref.find('/'));
                EXPECT_EQ(ref, one + '/' + one + '/' + one);
                // OBJ counts from 1 and the mesh from 0, so "7/7/7" refers to vertex 6.
                t[i] = std::atoi(one.c_str()) - 1;
            }
            faces.push_back(t);
            // A face ahead of the first group line would make back() act on an empty list, so the
            // test has to stop here.
            ASSERT_FALSE(facesPerGroup.empty());
            ++facesPerGroup.back();
        } else if (w[0] == "g") {
            groups.push_back(w.at(1));
            facesPerGroup.push_back(0);
        } else if (w[0] == "usemtl") {
            used.push_back(w.at(1));
        } else if (w[0] == "o") {
            ++objects;
            EXPECT_EQ(w.at(1), kw::shapeName(in));
        } else if (w[0] == "mtllib") {
            EXPECT_EQ(w.at(1), "k.mtl");
        } else {
            // Any keyword not handled above must be "s"; an unexpected kind of line fails instead
            // of being skipped.
            EXPECT_EQ(w[0], "s");
        }
    }
    EXPECT_EQ(objects, 1);
    // All three lists must have one entry per vertex, because the loop below uses one index for
    // them all.
    ASSERT_EQ(v.size(), mesh.vertices.size());
    ASSERT_EQ(vt.size(), mesh.vertices.size());
    ASSERT_EQ(vn.size(), mesh.vertices.size());
    for (std::size_t i = 0; i < v.size(); ++i) {
        const kw::MeshVertex m = kwtest::fileVertex(mesh, i);
        // Exact comparison is possible because the mesh values are narrowed to float first and the
        // written text must read back as that same float.
        ASSERT_EQ(v[i], (std::vector<float>{float(m.x), float(m.y), float(m.z)})) << i;
        // OBJ measures v from the bottom of the image, as the i3D file does.
        ASSERT_EQ(vt[i], (std::vector<float>{float(m.u), float(m.v)})) << i;
        ASSERT_EQ(vn[i], (std::vector<float>{float(m.nx), float(m.ny), float(m.nz)})) << i;
    }
    // Checks the order of the triangles and of their corners too, not just the set of them.
    EXPECT_EQ(faces, mesh.triangles);

    ASSERT_EQ(groups.size(), mesh.subsets.size());
    // Road first, then the verge if it is on. This is the order of the mesh subsets, so index k
    // means the same part in every list below.
    std::vector<std::string> textures{in.TexturFileName};
    if (in.RandEnabled) textures.push_back(in.RandTexFileName);
    for (std::size_t k = 0; k < groups.size(); ++k) {
        EXPECT_EQ(groups[k], kw::materialName(textures[k]));
        EXPECT_EQ(used[k], kw::materialName(textures[k]));
        // Subsets count indices, three per face: 63 indices mean 21 faces.
        EXPECT_EQ(facesPerGroup[k], static_cast<std::size_t>(mesh.subsets[k].numIndices / 3));
    }

    // The library: one material per texture, drawn with it.
    std::vector<std::string> defined, maps;
    for (const auto &w : lineWords(d.mtl)) {
        if (!w.empty() && w[0] == "newmtl") defined.push_back(w.at(1));
        if (!w.empty() && w[0] == "map_Kd") {
            // lineWords has cut a texture name with blanks into words; they are joined again with
            // single blanks before the comparison.
            std::string rest;
            for (std::size_t i = 1; i < w.size(); ++i)
                rest += (i > 1 ? " " : "") + w[i];
            maps.push_back(rest);
        }
    }
    // The library must define the materials under the same names and in the same order as the
    // groups, otherwise a usemtl line would find nothing.
    EXPECT_EQ(defined, groups);
    EXPECT_EQ(maps, textures);
}

INSTANTIATE_TEST_SUITE_P(Crossings, ObjFile, kwtest::writerCases());

struct FormatCase {
    const char *path;
    kw::FileFormat format;
    const char *mtl;
    friend void PrintTo(const FormatCase &c, std::ostream *os) { *os << c.path; }
};

class FileFormatByName : public ::testing::TestWithParam<FormatCase> {};

// The library path is derived for each name, whatever its format, by putting .mtl in place of the
// last extension.
TEST_P(FileFormatByName, TheExtensionChoosesCaseInsensitively) {
    EXPECT_EQ(kw::fileFormatOf(GetParam().path), GetParam().format);
    EXPECT_EQ(kw::mtlPathFor(GetParam().path), GetParam().mtl);
}

// Only the last extension counts, so k.glb.i3d is an i3D file with the library k.glb.mtl. A dot in
// a folder name is no extension: ordner.glb/k gets .mtl appended. Unknown or missing extensions,
// .gltf among them, fall back to i3D.
INSTANTIATE_TEST_SUITE_P(
    Names, FileFormatByName,
    ::testing::Values(FormatCase{"k.glb", kw::FileFormat::Glb, "k.mtl"},
                      FormatCase{"/tmp/Kreuzung.GLB", kw::FileFormat::Glb, "/tmp/Kreuzung.mtl"},
                      FormatCase{"k.obj", kw::FileFormat::Obj, "k.mtl"},
                      FormatCase{"/a.b/K.Obj", kw::FileFormat::Obj, "/a.b/K.mtl"},
                      FormatCase{"C:\\karten\\k.OBJ", kw::FileFormat::Obj, "C:\\karten\\k.mtl"},
                      FormatCase{"k.i3d", kw::FileFormat::I3d, "k.mtl"},
                      FormatCase{"k.gltf", kw::FileFormat::I3d, "k.mtl"},
                      FormatCase{"k.glb.i3d", kw::FileFormat::I3d, "k.glb.mtl"},
                      FormatCase{"ordner.glb/k", kw::FileFormat::I3d, "ordner.glb/k.mtl"},
                      FormatCase{"kreuzung", kw::FileFormat::I3d, "kreuzung.mtl"}));

} // namespace
