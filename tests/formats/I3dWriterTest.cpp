// The i3D document: vertex lines, bounds, the fixed structure, escaping and bytes, and the
// branch end transforms with their report.
#include "formats/I3dWriter.h"
#include "base/Errors.h"
#include "base/Numbers.h"
#include "crossing/GenerationRun.h"

#include "tests/support/Crossings.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using kwtest::crlfLines;
using Lines = std::vector<std::string>;

// Builds the crossing and hands back the model whose mesh the writer needs. EXPECT_TRUE does not
// stop the test, so after a failed build the caller goes on with whatever was left in the model,
// and later failures may merely follow from that first one.
kw::CrossingModel model(const kw::CrossingInputs &in) {
    kw::CrossingModel m;
    EXPECT_TRUE(kw::buildCrossingModel(in, m));
    return m;
}

// Scene and mesh both come from the same inputs. They have to match, because the writer takes
// names and switches from the scene and the numbers from the mesh.
std::string documentOf(const kw::CrossingInputs &in) {
    return kw::writeI3dDocument(kw::i3dScene(in), model(in).mesh);
}

// --- The vertex line --------------------------------------------------------------------

TEST(VertexLine, DocumentedExample) {
    // The eight values stand in the order position, normal, texture coordinate, and each is
    // written with four decimals.
    EXPECT_EQ(kw::vertexLine({1.5, 0, -2.25, 0, 1, 0, 0.5, 0.1125}),
              R"(<v p="1.5000 0.0000 -2.2500" n="0.0000 1.0000 0.0000" t0="0.5000 0.1125" />)");
    // Rounding cases: -0.00001 and -0.0 both become 0.0000 without a minus sign, -12.34567 becomes
    // -12.3457, and 0.03125, which a double holds exactly, is a true half and goes up to 0.0313.
    // Rounding halves to even would give 0.0312 and fail here.
    EXPECT_EQ(kw::vertexLine({-0.00001, 2.5, -12.34567, 0, 1, 0, 0.03125, -0.0}),
              R"(<v p="0.0000 2.5000 -12.3457" n="0.0000 1.0000 0.0000" t0="0.0313 0.0000" />)");
}

// --- Bounding volume ------------------------------------------------------------------------

struct BoundsCase {
    // Initialised as pairs of lowest and highest value for x, then y, then z. In the first case -1
    // and 0 are the y pair, which gives the centre height -0.5.
    kw::MeshBounds b;
    // The expected values are kept as text because the test compares the written characters,
    // decimals included, and not numbers within a tolerance.
    const char *centre;
    const char *radius;
};

// GoogleTest finds this overload by argument lookup and uses it to show the parameter in its
// messages; without it the struct would appear as raw bytes.
void PrintTo(const BoundsCase &c, std::ostream *os) {
    *os << c.centre << " / " << c.radius;
}

class BoundingVolume : public ::testing::TestWithParam<BoundsCase> {};

// The bounds are set by hand and do not fit the single vertex at the origin. The expected centre
// and radius can therefore come only from mesh.bounds; a writer that measured the vertices again
// would give zeros and fail the first and third case.
TEST_P(BoundingVolume, CentreAndHalfDiagonalOfTheBox) {
    const BoundsCase &c = GetParam();
    kw::Mesh mesh;
    mesh.vertexCount = 1;
    mesh.vertices.push_back({0, 0, 0, 0, 1, 0, 0.5, 0});
    mesh.bounds = c.b;
    const std::string doc = kw::writeI3dDocument(kw::I3dScene{}, mesh);
    const std::string expected =
        std::string("bvCenter=\"") + c.centre + "\" bvRadius=\"" + c.radius + "\" isOptimized=\"true\">\r\n";
    // On failure just the first 900 characters are shown, enough to reach the line in question
    // without printing the whole document.
    EXPECT_NE(doc.find(expected), std::string::npos) << doc.substr(0, 900);
}

// The radius is the root of the summed squares of the half extents. First box: 10, 0.5 and 12 give
// sqrt(244.25) = 15.6285. Third box: 2, 0 and 2 give sqrt(8) = 2.8284, around the centre (1, 0,
// -2). The box without extent must give a plain zero radius.
INSTANTIATE_TEST_SUITE_P(
    Boxes, BoundingVolume,
    ::testing::Values(BoundsCase{{-10, 10, -1, 0, -12, 12}, "0.0000 -0.5000 0.0000", "15.6285"},
                      BoundsCase{{0, 0, 0, 0, 0, 0}, "0.0000 0.0000 0.0000", "0.0000"},
                      BoundsCase{{-1, 3, 0, 0, -4, 0}, "1.0000 0.0000 -2.0000", "2.8284"}));

// Runs the same line through a really built crossing. The y centre must read 0.0000, without a
// sign, while the z centre is off zero, since three branches at 120 degrees are not balanced
// between front and back.
TEST(BoundingVolume, FlatCrossingHasCentreYZero) {
    const std::string doc = documentOf(kwtest::startUp());
    EXPECT_NE(doc.find("bvCenter=\"0.0000 0.0000 0.5774\" bvRadius=\"6.6144\""), std::string::npos);
}

// --- Document structure ---------------------------------------------------------------------

const std::string kHead1 = R"(<?xml version="1.0" encoding="iso-8859-1"?>)";

// The two switches are independent, so the four cases below cover all their combinations.
struct StructureCase {
    const char *name;
    bool verge;
    bool transformGroups;
};

void PrintTo(const StructureCase &c, std::ostream *os) {
    *os << c.name;
}

class DocumentStructure : public ::testing::TestWithParam<StructureCase> {};

// Compares whole lines, indents included, so a change of a single blank in the writer shows up
// here. Expected values depend on the two switches, and both states are checked with the same
// statements.
TEST_P(DocumentStructure, LinesPresentExactlyWhenSwitchedOn) {
    const StructureCase &c = GetParam();
    kw::CrossingInputs in = kwtest::startUp();
    // One verge segment is enough to bring in the second file, the second material and the second
    // subset.
    if (c.verge) kwtest::withVerge(in, {{1, -30, 0.2}});
    in.TransformGroups = c.transformGroups;
    const kw::CrossingModel m = model(in);
    const Lines lines = crlfLines(kw::writeI3dDocument(kw::i3dScene(in), m.mesh));

    // Counts lines equal to the whole text; a line that merely contains it does not count.
    const auto count = [&](const std::string &text) { return std::count(lines.begin(), lines.end(), text); };
    // Exactly one, so a line that is switched on but written twice fails just like a missing one.
    const auto has = [&](const std::string &text) { return count(text) == 1; };

    // Head up to the Materials block, line by line.
    ASSERT_GT(lines.size(), 30u);
    EXPECT_EQ(lines[0], kHead1);
    // rfind with position 0 can match only at the start, so a result of 0 means that the line
    // begins with this text. The rest of the line is left open.
    EXPECT_EQ(lines[1].rfind("<i3D name=\"Pflasterwerk\" version=\"1.6\" xmlns:xsi=\"", 0), 0u);
    EXPECT_EQ(lines[2], "  <Asset>");
    EXPECT_EQ(lines[3].rfind("    <Export program=\"Knotenwerk by ", 0), 0u);
    EXPECT_EQ(lines[4], "  </Asset>");
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "  <Files>");
    EXPECT_EQ(lines[7], R"(    <File fileId="1" filename="road_diffuse.dds" relativePath="true"/>)");

    // The number of empty lines is the same in all four cases; the switches add or remove content
    // lines but no separators.
    EXPECT_EQ(count(""), 5);
    EXPECT_EQ(has(R"(    <File fileId="2" filename="verge_diffuse.dds" relativePath="true"/>)"), c.verge);
    EXPECT_EQ(has(R"(    <Material name="Edge_diffuse" materialId="12" ambientColor="1 1 1">)"), c.verge);
    EXPECT_EQ(has(R"(      <Texture fileId="2"/>)"), c.verge);
    // Opening lines are checked by name above; counting the closing ones shows that each material
    // block is also ended.
    EXPECT_EQ(count("    </Material>"), c.verge ? 2 : 1);
    EXPECT_EQ(has(R"(        <Subsets count="2">)"), c.verge);
    EXPECT_EQ(has(R"(        <Subsets count="1">)"), !c.verge);
    // The verge subset starts where the road ends: after its 25 vertices (0 to 24) and its 63
    // indices, which are 21 triangles of three. The verge's 108 indices are another 36 triangles.
    // With the verge on, only this second subset line is compared.
    EXPECT_EQ(
        has(c.verge
                ? R"(          <Subset firstVertex="25" numVertices="42" firstIndex="63" numIndices="108"/>)"
                : R"(          <Subset firstVertex="0" numVertices="25" firstIndex="0" numIndices="63"/>)"),
        true);

    // The shape element closes itself with "/>" when it has no children. With transform groups it
    // stays open and needs the "</Shape>" line tested below, so the two endings must change
    // together or the XML is broken.
    const std::string shape =
        std::string(R"(      <Shape name="X_120_120" static="true" clipDistance="500" )") +
        R"(nodeId="1" materialIds=")" + (c.verge ? "11, 12" : "11") +
        R"(" shapeId="1" receiveShadows="true")" + (c.transformGroups ? ">" : "/>");
    EXPECT_TRUE(has(shape)) << "shape line";
    // Start and end of the line are compared and the numbers between them left out. The start-up
    // crossing has three branches, hence three lines, and all of them carry the same nodeId 12.
    const auto xEnds = std::count_if(lines.begin(), lines.end(), [](const std::string &l) {
        return l.rfind(R"(        <TransformGroup name="XEnd" translation=")", 0) == 0 &&
               l.ends_with(R"(nodeId="12"/>)");
    });
    EXPECT_EQ(xEnds, c.transformGroups ? 3 : 0);
    EXPECT_EQ(has("      </Shape>"), c.transformGroups);

    // The tail, fixed indents included.
    const Lines tail = {"        </Subsets>",
                        "      </IndexedTriangleSet>",
                        "  </Shapes>",
                        "",
                        "  <Dynamics>",
                        "  </Dynamics>",
                        "",
                        "    <Scene>"};
    // Takes as many lines as the expected tail has, from the first "</Subsets>" on, and compares
    // them as one block. This fixes their order and the uneven indents, such as "<Scene>" standing
    // deeper than "</Shapes>".
    const auto at = std::find(lines.begin(), lines.end(), "        </Subsets>");
    ASSERT_NE(at, lines.end());
    EXPECT_EQ(Lines(at, at + static_cast<std::ptrdiff_t>(tail.size())), tail);
    // Counted from the back, because the number of lines before the end varies with the verge and
    // the transform groups.
    EXPECT_EQ(lines[lines.size() - 2], "    </Scene>");
    EXPECT_EQ(lines.back(), "</i3D>");
    if (c.transformGroups) {
        EXPECT_EQ(lines[lines.size() - 3], "      </Shape>");
        // Counting back from "</i3D>": "</Scene>", "</Shape>", the third group, then the second.
        // This is therefore the end of branch 2, at 300 degrees, and it proves the groups are
        // written in branch order.
        EXPECT_EQ(
            lines[lines.size() - 5],
            R"(        <TransformGroup name="XEnd" translation="-3.2500 0.0000 1.8764" rotation="0.0000 300.0000 0.0000" nodeId="12"/>)");
    } else {
        // Without groups nothing stands between the self-closed shape line and "</Scene>".
        EXPECT_EQ(lines[lines.size() - 3], shape);
    }
}

INSTANTIATE_TEST_SUITE_P(Switches, DocumentStructure,
                         ::testing::Values(StructureCase{"plain", false, true},
                                           StructureCase{"verge", true, true},
                                           StructureCase{"no groups", false, false},
                                           StructureCase{"verge, no groups", true, false}));

// All positions are counted from the "<Shapes>" line: vertex i stands at s + 3 + i, so 25 vertices
// fill s + 3 to s + 27, and 21 triangles fill s + 30 to s + 50. A line added to or dropped from
// either block shifts everything after it.
TEST(DocumentStructure, VertexBlockAndTriangleBlockOfTheStartUpCrossing) {
    const kw::CrossingModel m = model(kwtest::startUp());
    const Lines lines = crlfLines(kw::writeI3dDocument(kw::i3dScene(kwtest::startUp()), m.mesh));
    const auto at = std::find(lines.begin(), lines.end(), "  <Shapes>");
    ASSERT_NE(at, lines.end());
    const std::size_t s = static_cast<std::size_t>(at - lines.begin());
    EXPECT_EQ(lines[s + 1].rfind(R"(     <IndexedTriangleSet name="X_120_120" shapeId="1" bvCenter=")", 0),
              0u);
    EXPECT_EQ(lines[s + 2], R"(        <Vertices count="25" normal="true" uv0="true">)");
    // The centre vertex has its own short form with bare zeros and does not go through vertexLine,
    // which would write 0.0000. That is why the loop below starts at 1.
    EXPECT_EQ(lines[s + 3], R"(          <v p="0 0 0" n="0 1 0" t0="0.5000 0" />)");
    for (std::size_t i = 1; i < 25; ++i)
        EXPECT_EQ(lines[s + 3 + i], "          " + kw::vertexLine(m.mesh.vertices[i]));
    EXPECT_EQ(lines[s + 28], "        </Vertices>");
    EXPECT_EQ(lines[s + 29], R"(        <Triangles count="21">)");
    EXPECT_EQ(lines[s + 30], R"(          <t vi="0 1 2" />)");
    EXPECT_EQ(lines[s + 50], R"(          <t vi="0 23 24" />)");
    EXPECT_EQ(lines[s + 51], "        </Triangles>");
}

TEST(DocumentStructure, CentreVertexCarriesTheMiddleOfTheTextureWidth) {
    kw::CrossingInputs in = kwtest::startUp();
    // One text uses a comma and the other a point, so both must be read as decimal signs. The
    // middle is (0.25 + 0.5) / 2 = 0.375, written as 0.3750 next to the bare 0 of the centre line.
    in.TexturStart = "0,25";
    in.TexturEnde = "0.5";
    const std::string doc = documentOf(in);
    EXPECT_NE(doc.find("\r\n          <v p=\"0 0 0\" n=\"0 1 0\" t0=\"0.3750 0\" />\r\n"), std::string::npos);
}

// The largest crossing the window allows: its file spans many blocks of the writer.
kw::CrossingInputs largestCrossing() {
    kw::CrossingInputs in = kwtest::sixBranches60();
    in.minWinkel = "1";
    // Branches are numbered from 1, so the entry at index 0 is a filler and stays empty.
    in.Radius = {"", "10", "10", "10", "10", "10", "10"};
    kwtest::withSubdivision(in);
    std::vector<kw::Randsegment> segments;
    // Fills all permitted segments. The second value alternates, -10 for odd k and 10 for even k,
    // while the third grows in steps of 0.08: k = 1 gives {0.5, -10, 0.08} and k = 2 gives {0.5,
    // 10, 0.16}.
    for (int k = 1; k <= kw::MaxSegments; ++k)
        segments.push_back({0.5, k % 2 == 1 ? -10.0 : 10.0, 0.08 * k});
    kwtest::withVerge(in, segments);
    return in;
}

TEST(DocumentStructure, EveryVertexLineIsTheVertexsOwnLine) {
    // Rows repeat heights, normals and u from line to line; each line must still carry its
    // own vertex's values.
    const kw::CrossingInputs in = largestCrossing();
    const kw::CrossingModel m = model(in);
    const Lines lines = crlfLines(kw::writeI3dDocument(kw::i3dScene(in), m.mesh));
    // The short centre line marks vertex 0; every other vertex is then found at its own index from
    // there.
    const auto first =
        std::find(lines.begin(), lines.end(), "          <v p=\"0 0 0\" n=\"0 1 0\" t0=\"0.5000 0\" />");
    ASSERT_NE(first, lines.end());
    // Guards the purpose of the test: if the helpers ever gave a small mesh, the comparison would
    // still pass but would no longer cover a long file.
    ASSERT_GT(m.mesh.vertices.size(), 10000u);
    // ASSERT ends the test at the first wrong line; with EXPECT one shift would report thousands
    // of vertices.
    for (std::size_t i = 1; i < m.mesh.vertices.size(); ++i)
        ASSERT_EQ(*(first + static_cast<std::ptrdiff_t>(i)),
                  "          " + kw::vertexLine(m.mesh.vertices[i]))
            << "vertex " << i;
}

// The overload with a callback hands the document over in pieces, and the one without returns it
// whole. Both must give the same bytes, for a small crossing and for one that needs many pieces.
TEST(DocumentStructure, PiecesForTheFileJoinToTheWholeDocument) {
    for (const kw::CrossingInputs &in : {kwtest::startUp(), largestCrossing()}) {
        const kw::CrossingModel m = model(in);
        std::string joined;
        std::size_t pieces = 0;
        kw::writeI3dDocument(kw::i3dScene(in), m.mesh, [&](std::string_view piece) {
            // The contract with the receiver: no empty piece, and none above 64 KiB. The view is
            // copied into joined at once, so the test does not depend on how long its memory stays
            // valid.
            EXPECT_FALSE(piece.empty());
            EXPECT_LE(piece.size(), 64u * 1024u);
            joined += piece;
            ++pieces;
        });
        const std::string whole = kw::writeI3dDocument(kw::i3dScene(in), m.mesh);
        // Compared inside EXPECT_TRUE so that a difference does not print two complete documents.
        EXPECT_TRUE(joined == whole);
        // Whole blocks of 64 KiB in the document are the least number of pieces the size limit
        // permits. For a document below 64 KiB the bound is 0 and says nothing.
        EXPECT_GE(pieces, whole.size() / (64u * 1024u));
    }
}

// The exception from the callback must reach the caller with its type intact. The count shows that
// the writer does not call again after a failure, for instance to pass on a remaining piece while
// unwinding.
TEST(DocumentStructure, AFailingSinkEndsTheWriting) {
    const kw::CrossingInputs in = largestCrossing();
    const kw::CrossingModel m = model(in);
    int calls = 0;
    EXPECT_THROW(kw::writeI3dDocument(kw::i3dScene(in), m.mesh,
                                      [&](std::string_view) {
                                          ++calls;
                                          throw kw::IoError(28);
                                      }),
                 kw::IoError);
    EXPECT_EQ(calls, 1);
}

// --- Texts from the window ------------------------------------------------------------------

struct TextCase {
    const char *typed;   // UTF-8, as the window holds it
    const char *written; // ISO-8859-1 bytes in the file
};

void PrintTo(const TextCase &c, std::ostream *os) {
    *os << c.typed;
}

class DocumentTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(DocumentTexts, TextureNamesAreEscapedSingleByteText) {
    const TextCase &c = GetParam();
    kw::CrossingInputs in = kwtest::startUp();
    // The second file line exists only with a verge, so it has to be switched on for its texture
    // name to be written.
    kwtest::withVerge(in, {{1, -30, 0.2}});
    in.TexturFileName = c.typed;
    // The prefix makes the two names differ, so a mix-up of road and verge texture would be
    // noticed.
    in.RandTexFileName = std::string("rand_") + c.typed;
    const std::string doc = documentOf(in);
    EXPECT_NE(
        doc.find(std::string("<File fileId=\"1\" filename=\"") + c.written + "\" relativePath=\"true\"/>"),
        std::string::npos);
    EXPECT_NE(doc.find(std::string("<File fileId=\"2\" filename=\"rand_") + c.written +
                       "\" relativePath=\"true\"/>"),
              std::string::npos);
}

// Scene and mesh are made by hand, which lets any text stand in the shape name without going
// through the angle fields. The name is written into the triangle set and into the shape, and both
// have to be escaped alike.
TEST_P(DocumentTexts, ShapeNameIsEscapedInBothPlaces) {
    const TextCase &c = GetParam();
    kw::Mesh mesh;
    mesh.vertexCount = 1;
    mesh.vertices.push_back({0, 0, 0, 0, 1, 0, 0.5, 0});
    kw::I3dScene scene;
    scene.shapeName = std::string("X_") + c.typed;
    const std::string doc = kw::writeI3dDocument(scene, mesh);
    const std::string name = std::string("name=\"X_") + c.written + "\" ";
    EXPECT_NE(doc.find("<IndexedTriangleSet " + name + "shapeId=\"1\""), std::string::npos);
    EXPECT_NE(doc.find("<Shape " + name + "static=\"true\""), std::string::npos);
}

// Characters up to U+00FF become one byte, so C3 9F turns into DF; higher ones become decimal
// references, U+03A9 as &#937; and U+20AC as &#8364;. The apostrophe stays, as the attributes use
// double quotes. Some literals are split because a following "e" would be read as one more hex
// digit of the \x escape.
INSTANTIATE_TEST_SUITE_P(Characters, DocumentTexts,
                         ::testing::Values(TextCase{"road.dds", "road.dds"},
                                           TextCase{"a&b.dds", "a&amp;b.dds"},
                                           TextCase{"<x>.dds", "&lt;x&gt;.dds"},
                                           TextCase{"q\"uote.dds", "q&quot;uote.dds"},
                                           TextCase{"stra\xC3\x9F"
                                                    "e_\xC3\xA4.dds",
                                                    "stra\xDF"
                                                    "e_\xE4.dds"},
                                           TextCase{"\xCE\xA9.dds", "&#937;.dds"},
                                           TextCase{"\xE2\x82\xAC", "&#8364;"}, TextCase{"it's", "it's"}));

// An empty name keeps its line with an empty filename. Dropping the line would leave the verge
// material pointing to a file number 2 that does not exist.
TEST(DocumentTexts, VergeTextureMayBeEmpty) {
    kw::CrossingInputs in = kwtest::startUp();
    kwtest::withVerge(in, {{1, -30, 0.2}});
    in.RandTexFileName = "";
    EXPECT_NE(documentOf(in).find("\r\n    <File fileId=\"2\" filename=\"\" relativePath=\"true\"/>\r\n"),
              std::string::npos);
}

// The name joins the raw texts with underscores, from branch 2 on. Neither blanks nor the comma
// nor the trailing ".0" are tidied up: " 90", "22,5" and "90.0 " give "X_ 90_22,5_90.0 ".
TEST(DocumentTexts, AngleTextsStandAsTypedInTheShapeName) {
    kw::CrossingInputs in = kwtest::fourBranches90();
    in.Winkel[2] = " 90";
    in.Winkel[3] = "22,5";
    in.Winkel[4] = "90.0 ";
    const Lines lines = crlfLines(documentOf(in));
    const auto named = std::count_if(lines.begin(), lines.end(), [](const std::string &l) {
        return l.find("name=\"X_ 90_22,5_90.0 \"") != std::string::npos;
    });
    // Two lines carry the name, the triangle set and the shape.
    EXPECT_EQ(named, 2);
    EXPECT_EQ(kw::shapeName(kwtest::fourBranches90()), "X_90_90_90");
    // Branches beyond a switched-off one are not part of the name.
    kw::CrossingInputs gap = kwtest::startUp();
    // Branches 5 and 6 are switched on while the start-up crossing ends with its third, so the
    // name must stop before the gap.
    gap.enabled[5] = gap.enabled[6] = true;
    EXPECT_EQ(kw::shapeName(gap), "X_120_120");
}

// Uses subdivision, two verge segments and a name with a special character together, so that many
// kinds of line are searched for stray bytes.
TEST(DocumentBytes, CrlfEverywhereNoBomSingleBytes) {
    kw::CrossingInputs in = kwtest::fourBranches90();
    kwtest::withSubdivision(in);
    kwtest::withVerge(in, {{1, -30, 0.2}, {2, 10, 0.5}});
    in.TexturFileName = "Stra\xC3\x9F"
                        "e.dds";
    const std::string doc = documentOf(in);
    ASSERT_GE(doc.size(), 2u);
    EXPECT_EQ(doc.rfind("<?xml", 0), 0u) << "no byte order mark";
    EXPECT_EQ(doc.substr(doc.size() - 2), "\r\n");
    // Each LF must follow a CR and each CR must precede an LF, so the two occur only as pairs. The
    // i > 0 test comes first because i - 1 would wrap around at the first byte. The LF count must
    // then equal the number of lines found by crlfLines.
    std::size_t lfs = 0;
    for (std::size_t i = 0; i < doc.size(); ++i) {
        if (doc[i] == '\n') {
            ++lfs;
            ASSERT_TRUE(i > 0 && doc[i - 1] == '\r') << "bare LF at byte " << i;
        }
        if (doc[i] == '\r') {
            ASSERT_TRUE(i + 1 < doc.size() && doc[i + 1] == '\n') << "bare CR at byte " << i;
        }
    }
    EXPECT_EQ(lfs, crlfLines(doc).size());
    EXPECT_NE(doc.find("filename=\"Stra\xDF"
                       "e.dds\""),
              std::string::npos);
    // The name must appear with the single byte DF, and its UTF-8 form C3 9F must be gone from the
    // entire document.
    EXPECT_EQ(doc.find("\xC3\x9F"), std::string::npos);
}

// --- Branch end transforms --------------------------------------------------------------------

struct EndCase {
    const char *name;
    kw::CrossingInputs in;
    // Two heading lines, then a translation line and a rotation line for each branch in branch
    // order.
    Lines report;
};

void PrintTo(const EndCase &c, std::ostream *os) {
    *os << c.name;
}

class EndCoordinates : public ::testing::TestWithParam<EndCase> {};

// The report is compared with fixed texts, and the file is then compared with the report. The two
// outputs thus cannot drift apart in number format, order or count.
TEST_P(EndCoordinates, ReportAndTransformGroupsAgree) {
    const EndCase &c = GetParam();
    const kw::CrossingModel m = model(c.in);
    EXPECT_EQ(kw::endCoordinateReport(m.mesh.ends), c.report);

    // Each pair of report lines is one transform group line of the file.
    const Lines lines = crlfLines(kw::writeI3dDocument(kw::i3dScene(c.in), m.mesh));
    Lines groups;
    for (const std::string &l : lines)
        if (l.find("<TransformGroup") != std::string::npos) groups.push_back(l);
    // Three branches give 3 * 2 + 2 = 8 report lines. It must be an ASSERT, since the loop indexes
    // the report by the number of groups.
    ASSERT_EQ(groups.size() * 2 + 2, c.report.size());
    for (std::size_t k = 0; k < groups.size(); ++k)
        EXPECT_EQ(groups[k], "        <TransformGroup name=\"XEnd\" translation=\"" +
                                 c.report[2 + 2 * k].substr(15) + "\" rotation=\"" +
                                 c.report[3 + 2 * k].substr(15) + "\" nodeId=\"12\"/>");
}

const std::string kDashes(38, '-');

kw::CrossingInputs sixBranches() {
    kw::CrossingInputs in = kwtest::sixBranches60();
    return in;
}

// The first branch has rotation 180 and each next one adds its angle; above 360 a full turn is
// taken off, but 360 itself stays. So 180 and 90 give 180, 360 and 450 - 360 = 90. The end lies at
// (d sin, d cos) of that rotation: for three of 120, d = 6.5 cot 60 = 3.7528, and 300 degrees
// gives x = -3.2500, z = 1.8764.
INSTANTIATE_TEST_SUITE_P(
    DocumentedCrossings, EndCoordinates,
    ::testing::Values(
        EndCase{"three of 120",
                kwtest::startUp(),
                {kDashes, "- Endkoordinaten 3 Abzweige ---------------------",
                 "  translation= 0.0000 0.0000 -3.7528", "  rotation=    0.0000 180.0000 0.0000",
                 "  translation= -3.2500 0.0000 1.8764", "  rotation=    0.0000 300.0000 0.0000",
                 "  translation= 3.2500 0.0000 1.8764", "  rotation=    0.0000 60.0000 0.0000"}},
        EndCase{"180 and 90",
                kwtest::threeBranches("180", "90"),
                {kDashes, "- Endkoordinaten 3 Abzweige ---------------------",
                 "  translation= 0.0000 0.0000 -6.5000", "  rotation=    0.0000 180.0000 0.0000",
                 "  translation= 0.0000 0.0000 6.5000", "  rotation=    0.0000 360.0000 0.0000",
                 "  translation= 6.5000 0.0000 0.0000", "  rotation=    0.0000 90.0000 0.0000"}},
        EndCase{"four of 90",
                kwtest::fourBranches90(),
                {kDashes, "- Endkoordinaten 4 Abzweige ---------------------",
                 "  translation= 0.0000 0.0000 -6.5000", "  rotation=    0.0000 180.0000 0.0000",
                 "  translation= -6.5000 0.0000 0.0000", "  rotation=    0.0000 270.0000 0.0000",
                 "  translation= 0.0000 0.0000 6.5000", "  rotation=    0.0000 360.0000 0.0000",
                 "  translation= 6.5000 0.0000 0.0000", "  rotation=    0.0000 90.0000 0.0000"}},
        // d = 6.5 cot 30 = 11.2583 for every branch; rotation y runs 180, 240, 300, 360, 60, 120.
        EndCase{"six of 60",
                sixBranches(),
                {kDashes, "- Endkoordinaten 6 Abzweige ---------------------",
                 "  translation= 0.0000 0.0000 -11.2583", "  rotation=    0.0000 180.0000 0.0000",
                 "  translation= -9.7500 0.0000 -5.6292", "  rotation=    0.0000 240.0000 0.0000",
                 "  translation= -9.7500 0.0000 5.6292", "  rotation=    0.0000 300.0000 0.0000",
                 "  translation= 0.0000 0.0000 11.2583", "  rotation=    0.0000 360.0000 0.0000",
                 "  translation= 9.7500 0.0000 5.6292", "  rotation=    0.0000 60.0000 0.0000",
                 "  translation= 9.7500 0.0000 -5.6292", "  rotation=    0.0000 120.0000 0.0000"}},
        // Branch 1's right edge is extended (corner 3 reaches 9.5263 less far): d = zAbstand[1].
        EndCase{"60 and 60",
                kwtest::threeBranches("60", "60"),
                {kDashes, "- Endkoordinaten 3 Abzweige ---------------------",
                 "  translation= 0.0000 0.0000 -11.2583", "  rotation=    0.0000 180.0000 0.0000",
                 "  translation= -9.7500 0.0000 -5.6292", "  rotation=    0.0000 240.0000 0.0000",
                 "  translation= -9.7500 0.0000 5.6292", "  rotation=    0.0000 300.0000 0.0000"}}));

} // namespace
