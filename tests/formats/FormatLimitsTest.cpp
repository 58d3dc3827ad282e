// What glTF and OBJ cannot carry as the i3D file does: numbers beyond a 32-bit float, names a
// reader would split or take for options, two textures that give one material name; and the
// exact zeros and the version stamp that make their bytes the same everywhere.
#include "app/Version.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "formats/GltfWriter.h"
#include "formats/ObjWriter.h"
#include "formats/SceneParts.h"
#include "tests/support/WriterCrossings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Feeds crossings that strain the text and number formats to the OBJ and glTF writers, in memory,
// and compares the returned text, or the message of the refusal, with literals. withTextures
// builds a crossing with a road and a verge texture, linesStartingWith picks the statements of one
// kind out of OBJ or MTL text, and errorOf turns a thrown kw::Error into its message, with an
// empty string for a call that went through. The tables of cases put SCOPED_TRACE around each row,
// so a failure tells which row it came from. Branch ends and rotations are checked on the
// computing functions themselves, without a writer between.
std::string errorOf(const std::function<void()> &f) {
    try {
        f();
    } catch (const kw::Error &e) {
        return e.what();
    }
    return "";
}

// Gives what follows the word on each line that begins with it, in the order of the text: "newmtl
// " applied to "newmtl a_b.dds" gives "a_b.dds". The word is passed with its separating space, and
// what comes after is kept untrimmed, so a name's own blanks stay visible to the comparison.
std::vector<std::string> linesStartingWith(const std::string &text, const std::string &word) {
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // A last line without a line break ends at the end of the text; pos then becomes size + 1
        // and the loop stops.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        if (line.rfind(word, 0) == 0) lines.push_back(line.substr(word.size()));
        pos = end + 1;
    }
    return lines;
}

kw::CrossingInputs withTextures(std::string road, std::string verge) {
    kw::CrossingInputs in = kwtest::startUp();
    // The verge gives the crossing a second part to draw; the verge texture's name is used for
    // that part.
    kwtest::withVerge(in, {{1, -30, 0.2}});
    in.TexturFileName = std::move(road);
    in.RandTexFileName = std::move(verge);
    return in;
}

// Blanks become underscores in material names, so "a b.dds" and "a_b.dds" both want to be a_b.dds;
// the second gets the suffix _2 and the two surfaces stay apart. The same texture name on both
// sides is no clash and gives one shared material.
TEST(FormatLimits, TwoTexturesAreTwoMaterialsInEveryFormat) {
    struct Case {
        const char *road, *verge;
        std::vector<std::string> materials;
    };
    const Case cases[] = {
        {"a b.dds", "a_b.dds", {"a_b.dds", "a_b.dds_2"}},
        {"Gras 2.png", "Gras_2.png", {"Gras_2.png", "Gras_2.png_2"}},
        {"gras.dds", "gras.dds", {"gras.dds"}},
        {"strasse.dds", "gras.dds", {"strasse.dds", "gras.dds"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.road) + " / " + c.verge);
        const kw::CrossingInputs in = withTextures(c.road, c.verge);
        const kw::Mesh mesh = kwtest::meshOf(in);
        const kw::ObjDocuments d = kw::writeObj(kw::i3dScene(in), mesh, "k.mtl");
        EXPECT_EQ(linesStartingWith(d.mtl, "newmtl "), c.materials);
        // The road is drawn first and the verge last, so the two ends of the usemtl list are
        // enough. This also holds for a shared material, where both ends are the same name.
        std::vector<std::string> used = linesStartingWith(d.obj, "usemtl ");
        EXPECT_EQ(used.back(), c.materials.back()) << "the verge is drawn with its own material";
        EXPECT_EQ(used.front(), c.materials.front());
        const std::string json = kw::gltfJson(kw::i3dScene(in), mesh);
        // The closing quote belongs to the searched text: without it a_b.dds would also be found
        // inside a_b.dds_2.
        for (const std::string &m : c.materials)
            EXPECT_NE(json.find("{\"name\":\"" + m + "\""), std::string::npos) << m;
    }
}

// A name that starts with a hyphen or a blank gets ./ in front, which still means the same file.
// Bare, "-bm 2 road.dds" would read as the option -bm with the value 2 and a file road.dds, and a
// leading blank would merge with the separator. Blanks inside a name and letters beyond ASCII are
// written as they are.
TEST(FormatLimits, ObjNamesAreReadAsNames) {
    struct Case {
        const char *texture, *mapKd;
    };
    const Case cases[] = {
        {"-bm 2 road.dds", "./-bm 2 road.dds"},
        {" vorne.dds", "./ vorne.dds"},
        {"a b.dds", "a b.dds"},
        {"Straße.dds", "Straße.dds"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.texture);
        const kw::CrossingInputs in = withTextures(c.texture, "gras.dds");
        const kw::ObjDocuments d = kw::writeObj(kw::i3dScene(in), kwtest::meshOf(in), "-k.mtl");
        // The road's material comes first, then the verge's, whose plain name shows that the
        // prefix is added just where it is needed.
        EXPECT_EQ(linesStartingWith(d.mtl, "map_Kd "), (std::vector<std::string>{c.mapKd, "gras.dds"}));
        // No reader takes options there, but a leading - is written the same way everywhere.
        EXPECT_EQ(linesStartingWith(d.obj, "mtllib "), std::vector<std::string>{"./-k.mtl"});
    }
}

TEST(FormatLimits, ObjNamesNoReaderGetsBackAreRefused) {
    struct Case {
        const char *texture, *mtlName, *message;
    };
    const Case cases[] = {
        {"a\nb.dds", "k.mtl",
         "Der Name 'a?b.dds' (Textur) lässt sich in einer OBJ-Datei nicht schreiben: er enthält einen "
         "Zeilenumbruch oder ein Steuerzeichen"},
        {"hinten.dds ", "k.mtl",
         "Der Name 'hinten.dds ' (Textur) lässt sich in einer OBJ-Datei nicht schreiben: er endet mit einem "
         "Leerzeichen"},
        {"", "k.mtl", "Der Name '' (Textur) lässt sich in einer OBJ-Datei nicht schreiben: er ist leer"},
        {"road.dds", "k\r\n.mtl",
         "Der Name 'k??.mtl' (Materialdatei) lässt sich in einer OBJ-Datei nicht schreiben: er enthält einen "
         "Zeilenumbruch oder ein Steuerzeichen"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        const kw::CrossingInputs in = withTextures(c.texture, "gras.dds");
        const kw::Mesh mesh = kwtest::meshOf(in);
        // The call returns the documents when nothing is wrong; errorOf drops them and gives an
        // empty string, which matches none of the messages.
        EXPECT_EQ(errorOf([&] { kw::writeObj(kw::i3dScene(in), mesh, c.mtlName); }), c.message);
    }
}

// Backslashes become slashes, and blanks and colons are percent-encoded. A bare colon would make
// the C of "C:" look like a URI scheme, so the reader would no longer resolve the path relative to
// the glTF file.
TEST(FormatLimits, GltfImagePathsAreRelativeUris) {
    const kw::CrossingInputs in = withTextures("C:\\Karten\\v.png", "a b:c.png");
    const std::string json = kw::gltfJson(kw::i3dScene(in), kwtest::meshOf(in));
    EXPECT_NE(json.find("{\"uri\":\"C%3A/Karten/v.png\"}"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"uri\":\"a%20b%3Ac.png\"}"), std::string::npos);
    // The name as typed stays in the material's extras.
    EXPECT_NE(json.find("\"texture\":\"C:\\\\Karten\\\\v.png\""), std::string::npos);
}

// Each row spoils at most one number of an otherwise good mesh, so the message must name exactly
// that number, its coordinate and its owner.
TEST(FormatLimits, NumbersBeyondAFloatWriteNoFile) {
    struct Case {
        const char *what;
        std::function<void(kw::Mesh &)> change;
        const char *glb, *obj; // "" when the format holds the numbers
    };
    // The largest 32-bit float is about 3.4028E38, so 3.4e38 passes and 3.5e38 does not. Points
    // are named by their index from 0 (vertices[3] is Punkt 3), branch ends by their number from 1
    // (ends[1] is Abzweigende 2). A branch end out of range stops the glTF file but not the OBJ
    // file. A null obj leaves the OBJ writer out of that row.
    const Case cases[] = {
        {"position", [](kw::Mesh &m) { m.vertices[3].x = 1e39; },
         "Gleitkommaüberlauf: 1E39 (x von Punkt 3) passt nicht in die 32-Bit-Zahlen einer glTF-Datei",
         "Gleitkommaüberlauf: 1E39 (x von Punkt 3) passt nicht in die 32-Bit-Zahlen einer OBJ-Datei"},
        {"texture", [](kw::Mesh &m) { m.vertices[2].u = -1e300; },
         "Gleitkommaüberlauf: -1E300 (Textur u von Punkt 2) passt nicht in die 32-Bit-Zahlen einer "
         "glTF-Datei",
         "Gleitkommaüberlauf: -1E300 (Textur u von Punkt 2) passt nicht in die 32-Bit-Zahlen einer "
         "OBJ-Datei"},
        {"just beyond", [](kw::Mesh &m) { m.vertices[1].z = 3.5e38; },
         "Gleitkommaüberlauf: 3.5E38 (z von Punkt 1) passt nicht in die 32-Bit-Zahlen einer glTF-Datei",
         nullptr},
        {"largest float", [](kw::Mesh &m) { m.vertices[1].z = 3.4e38; }, "", ""},
        {"branch end", [](kw::Mesh &m) { m.ends[1].tz = 1e39; },
         "Gleitkommaüberlauf: 1E39 (Translation z von Abzweigende 2) passt nicht in die 32-Bit-Zahlen einer "
         "glTF-Datei",
         ""},
    };
    const kw::CrossingInputs in = kwtest::startUp();
    const kw::I3dScene scene = kw::i3dScene(in);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The change alters the mesh, so each row starts from a fresh one; the scene depends on
        // the inputs alone and can be shared.
        kw::Mesh mesh = kwtest::meshOf(in);
        c.change(mesh);
        EXPECT_EQ(errorOf([&] { kw::writeGlb(scene, mesh); }), c.glb);
        if (c.obj) {
            EXPECT_EQ(errorOf([&] { kw::writeObj(scene, mesh, "k.mtl"); }), c.obj);
        }
    }
}

// Compares with exact values, because plain sine and cosine leave a residue on the axes: cos(pi /
// 2) in doubles is about 6e-17, and such digits can differ between math libraries.
TEST(FormatLimits, BranchEndsAlongTheAxesAreExact) {
    const double pi = kw::piValue();
    struct Case {
        double drehWinkel, tx, tz;
    };
    // The end lies at distance 2 in direction (-sin, -cos) of the angle: 0 gives (0, -2), a
    // quarter turn gives (-2, 0). The last row is the double just below 3 * pi / 2 and must still
    // land exactly on the axis.
    const Case cases[] = {{0, 0, -2},
                          {pi / 2, -2, 0},
                          {pi, 0, 2},
                          {3 * pi / 2, 2, 0},
                          {2 * pi, 0, -2},
                          // Angles that add up to 270 degrees, within the rounding of their sum.
                          {std::nextafter(3 * pi / 2, 0.0), 2, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.drehWinkel);
        const kw::BranchEnd e = kw::computeBranchEnd(2, c.drehWinkel);
        EXPECT_EQ(e.tx, c.tx);
        EXPECT_EQ(e.tz, c.tz);
        // EXPECT_EQ takes -0.0 for equal to 0.0, yet the two print differently, so the sign bit is
        // asked for separately.
        EXPECT_FALSE(std::signbit(e.tx) && e.tx == 0) << "no negative zero";
    }
    // The sine and cosine of 45 degrees, half of the quarter turn.
    const double h = std::sqrt(0.5);
    struct Rotation {
        double ry;
        std::array<double, 4> q;
    };
    // A turn by ry about y is (0, sin(ry/2), 0, cos(ry/2)). For 270 degrees the half angle is 135,
    // which gives h and -h; for 360 it is 180, which gives w = -1 and is not folded back to the
    // identity with w = 1.
    const Rotation rotations[] = {{0, {0, 0, 0, 1}},         {90, {0, h, 0, h}},   {180, {0, 1, 0, 0}},
                                  {270, {0, h, 0, -h}},      {360, {0, 0, 0, -1}}, {-90, {0, -h, 0, h}},
                                  {90 + 1e-12, {0, h, 0, h}}};
    for (const Rotation &r : rotations) {
        SCOPED_TRACE(r.ry);
        const std::array<double, 4> q = kw::rotationQuaternion(0, r.ry, 0);
        // Rounding to float absorbs differences in a double's last digits, as in the row 1e-12
        // beyond 90 degrees. It does not hide a residue where zero is due: 6e-17 is still a
        // nonzero float.
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(static_cast<float>(q[static_cast<std::size_t>(k)]),
                      static_cast<float>(r.q[static_cast<std::size_t>(k)]))
                << k;
        EXPECT_EQ(q[0], 0.0);
        EXPECT_EQ(q[2], 0.0);
    }
}

TEST(FormatLimits, GltfAndObjNameTheProgramsVersion) {
    const kw::CrossingInputs in = kwtest::startUp();
    const kw::Mesh mesh = kwtest::meshOf(in);
    // The glTF generator entry and the first line of both OBJ documents carry the same stamp, so
    // it is put together once.
    const std::string stamp = std::string("Knotenwerk by das Knotenwerk-Team ") + kw::kProjectVersion;
    EXPECT_NE(kw::gltfJson(kw::i3dScene(in), mesh).find("\"generator\":\"" + stamp + "\""),
              std::string::npos);
    const kw::ObjDocuments d = kw::writeObj(kw::i3dScene(in), mesh, "k.mtl");
    EXPECT_EQ(d.obj.substr(0, d.obj.find('\n')), "# " + stamp);
    EXPECT_EQ(d.mtl.substr(0, d.mtl.find('\n')), "# " + stamp);
    // The i3D file keeps the stamp of its layout.
    EXPECT_NE(kw::writeI3dDocument(kw::i3dScene(in), mesh).find("version=\"1.0.1\"/>"), std::string::npos);
    // If the program's version were 1.0.1 too, the check above could not tell the layout's fixed
    // stamp from the program's version.
    EXPECT_STRNE(kw::kProjectVersion, "1.0.1");
}

} // namespace
