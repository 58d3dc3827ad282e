// The splines document: the elements and user attributes a map's traffic and AI workers read.
#include "formats/SplinesWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

// The points the curves of twoCurves refer to.
const std::vector<kw::SplinePoint> kOneTwo{{0, 0.1, -6.5}, {-0.5, 0.1, -5}, {-2, 0.1, -3}, {-6.5, 0.1, -1.75}};
// At namespace scope because a curve's points are a view, not a copy: the vectors must outlive
// each document built from them.
const std::vector<kw::SplinePoint> kTwoOne{{-6.5, 0.1, 1.75}, {-5, 0.1, 0.5}, {-3, 0.1, -2}, {1.75, 0.1, -6.5}};

// Speed and width fields stay at their defaults, so a test sets just the value it is about.
kw::SplineDocument twoCurves(kw::SplineKind kind) {
    kw::SplineDocument doc;
    doc.groupName = "kreuzung";
    doc.kind = kind;
    doc.program = "Knotenwerk";
    doc.version = "1.0";
    doc.curves = {{"1-2", kOneTwo}, {"2-1", kTwoOne}};
    return doc;
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" occurs
// twice in "aaa".
std::size_t count(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

TEST(SplinesWriter, TrafficSplinesCarryTheirSpeedEach) {
    kw::SplineDocument doc = twoCurves(kw::SplineKind::Traffic);
    doc.speedLimit = 30;
    const std::string text = kw::writeSplinesDocument(doc);
    EXPECT_NE(text.find("    <NurbsCurve name=\"1-2\" shapeId=\"1\" degree=\"3\" form=\"open\">\r\n"
                        "      <cv c=\"0.0000 0.1000 -6.5000\"/>\r\n"),
              std::string::npos)
        << text;
    // The group takes node 1, so the curve at index i gets shapeId i + 1 and nodeId i + 2.
    EXPECT_NE(text.find("    <TransformGroup name=\"kreuzung\" nodeId=\"1\">\r\n"
                        "      <Shape name=\"1-2\" shapeId=\"1\" nodeId=\"2\"/>\r\n"
                        "      <Shape name=\"2-1\" shapeId=\"2\" nodeId=\"3\"/>\r\n"),
              std::string::npos)
        << text;
    // For traffic the attributes hang on the shapes' nodes 2 and 3, not on the group.
    for (const char *node : {"2", "3"})
        EXPECT_NE(text.find(std::string("<UserAttribute nodeId=\"") + node +
                            "\">\r\n"
                            "      <Attribute name=\"speedLimit\" type=\"float\" value=\"30.0000\"/>\r\n"
                            "      <Attribute name=\"maxSpeedScale\" type=\"float\" value=\"0.5000\"/>\r\n"),
                  std::string::npos)
            << node;
    // The trailing space keeps the enclosing UserAttributes element out of the count.
    EXPECT_EQ(count(text, "<UserAttribute "), 2u);
    EXPECT_EQ(text.find("onCreate"), std::string::npos);
    // Each CRLF holds one LF, so equal counts mean that no line ends in a bare LF.
    EXPECT_EQ(count(text, "\n"), count(text, "\r\n"));
}

TEST(SplinesWriter, AiSplinesAreOneGroupWithTheNetworksValues) {
    const std::string text = kw::writeSplinesDocument(twoCurves(kw::SplineKind::Ai));
    EXPECT_NE(text.find("<UserAttribute nodeId=\"1\">\r\n"
                        "      <Attribute name=\"onCreate\" type=\"scriptCallback\" "
                        "value=\"AISystem.onCreateAIRoadSpline\"/>\r\n"
                        "      <Attribute name=\"maxWidth\" type=\"float\" value=\"6.0000\"/>\r\n"
                        "      <Attribute name=\"maxTurningRadius\" type=\"float\" value=\"20.0000\"/>\r\n"),
              std::string::npos)
        << text;
    // Both curves share the group's single entry on node 1; a second one would mean per-curve
    // attributes as for traffic.
    EXPECT_EQ(count(text, "<UserAttribute "), 1u);
    EXPECT_EQ(text.find("speedLimit"), std::string::npos);
}

// Names come from the user's file name: written as ISO-8859-1 attribute text, never as markup.
TEST(SplinesWriter, NamesAreAttributeText) {
    kw::SplineDocument doc = twoCurves(kw::SplineKind::Traffic);
    doc.groupName = "Kreuzung \"Süd\" <1> & 2";
    const std::string text = kw::writeSplinesDocument(doc);
    // The literal is split after \xFC because a hex escape takes in every hex digit that follows,
    // and the "d" of "Süd" is one.
    EXPECT_NE(text.find("<i3D name=\"Kreuzung &quot;S\xFC"
                        "d&quot; &lt;1&gt; &amp; 2\" version=\"1.6\""),
              std::string::npos)
        << text;
}

TEST(SplinesWriter, NoTrafficSplineNoAttributes) {
    kw::SplineDocument doc = twoCurves(kw::SplineKind::Traffic);
    doc.curves.clear();
    const std::string text = kw::writeSplinesDocument(doc);
    // Without a bracket the search covers the opening and the closing tag; the Shapes element, in
    // contrast, stays even when empty.
    EXPECT_EQ(text.find("UserAttributes"), std::string::npos);
    EXPECT_NE(text.find("  <Shapes>\r\n  </Shapes>\r\n"), std::string::npos) << text;
}

// A document larger than a block reaches the sink in pieces of whole lines, none larger than
// the block; the height of a point is written anew whenever it changes.
TEST(SplinesWriter, ALongDocumentReachesTheSinkInPiecesOfWholeLines) {
    std::vector<kw::SplinePoint> points;
    // Each point's line takes at least 38 bytes, so 4000 of them exceed 152,000 bytes and cannot
    // fit one block of 65,536. The heights cycle through 0.1, 1.1 and 2.1.
    for (int i = 0; i < 4000; ++i)
        points.push_back({i * 0.25, 0.1 + i % 3, -i * 0.5});
    kw::SplineDocument doc = twoCurves(kw::SplineKind::Traffic);
    doc.curves[0].points = points;
    std::vector<std::string> pieces;
    // Each piece is copied into a string, so the checks below don't depend on how long the sink's
    // view stays valid.
    kw::writeSplinesDocument(doc, [&pieces](std::string_view bytes) { pieces.emplace_back(bytes); });
    ASSERT_GE(pieces.size(), 2u);
    std::string text;
    for (const std::string &piece : pieces) {
        EXPECT_LE(piece.size(), std::size_t{1} << 16);
        EXPECT_EQ(piece.substr(piece.size() - 2), "\r\n");
        text += piece;
    }
    // 4000 points of the first curve plus the 4 of the second, counted in the joined text: no line
    // is lost or doubled where pieces meet.
    EXPECT_EQ(count(text, "<cv c="), 4004u);
    EXPECT_NE(text.find("form=\"open\">\r\n"
                        "      <cv c=\"0.0000 0.1000 0.0000\"/>\r\n"
                        "      <cv c=\"0.2500 1.1000 -0.5000\"/>\r\n"
                        "      <cv c=\"0.5000 2.1000 -1.0000\"/>\r\n"
                        "      <cv c=\"0.7500 0.1000 -1.5000\"/>\r\n"),
              std::string::npos);
    // The last point has i = 3999: x = 999.75, z = -1999.5, and 3999 % 3 = 0 brings the height
    // back to 0.1.
    EXPECT_NE(text.find("      <cv c=\"999.7500 0.1000 -1999.5000\"/>\r\n"
                        "    </NurbsCurve>\r\n"),
              std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 8), "</i3D>\r\n");
}

} // namespace
