// The connectors in both pictures: there with the splines on and only then, each drawn along
// its points with a heading halfway that points the way its traffic goes, on the right of the
// road in right-hand traffic and on the left in left-hand traffic.
#include "tests/support/Crossings.h"

#include "view/Arrows.h"
#include "view/PreviewGeometry.h"
#include "view/PreviewModel.h"
#include "view/Scene3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

const kw::ScenePalette kScenePalette = kw::scenePalette();

kw::CrossingInputs withSplines(kw::CrossingInputs in, bool leftHand = false) {
    in.SplinesErzeugen = true;
    in.SplinesLinksverkehr = leftHand;
    return in;
}

bool hasNoteStarting(const kw::PreviewResult &r, const std::string &start) {
    return std::any_of(r.notes.begin(), r.notes.end(),
                       [&](const std::string &n) { return n.rfind(start, 0) == 0; });
}

struct PresenceCase {
    const char *name;
    kw::CrossingInputs in;
    std::size_t connectors; // n·(n−1) with the splines on, none with them off
};
void PrintTo(const PresenceCase &c, std::ostream *os) {
    *os << c.name;
}
class ConnectorPresence : public ::testing::TestWithParam<PresenceCase> {};

TEST_P(ConnectorPresence, EveryPictureHoldsTheConnectorsOfTheRunAndNoOthers) {
    const PresenceCase &c = GetParam();
    const kw::PreviewResult r = kw::makePreview(c.in);
    ASSERT_TRUE(r.hasPicture) << r.message;
    ASSERT_EQ(r.connectors.size(), c.connectors);
    const kw::PreviewGeometry g = kw::buildPreviewGeometry(r);
    const kw::Scene3D s = kw::buildScene(r, 2, kScenePalette);
    ASSERT_EQ(g.connectors.size(), c.connectors);
    ASSERT_EQ(g.connectorHeadings.size(), c.connectors);
    ASSERT_EQ(s.connectorHeadings.size(), c.connectors);
    std::size_t linePoints = 0;
    for (std::size_t k = 0; k < r.connectors.size(); ++k) {
        const kw::Connector &con = r.connectors[k];
        EXPECT_NE(con.from, con.to);
        // The top view's line is the connector's points seen from above, in their order.
        ASSERT_EQ(g.connectors[k].size(), con.points.size());
        for (std::size_t i = 0; i < con.points.size(); ++i) {
            EXPECT_EQ(g.connectors[k][i].x, con.points[i].x);
            EXPECT_EQ(g.connectors[k][i].z, con.points[i].z);
        }
        // The 3D view's lines join neighbouring points, heights scaled like the surface.
        const std::size_t first = 3 * linePoints;
        EXPECT_FLOAT_EQ(s.connectorLines[first + 1], static_cast<float>(con.points[0].y * 2));
        EXPECT_FLOAT_EQ(s.connectorLines[first + 3], static_cast<float>(con.points[1].x));
        linePoints += 2 * (con.points.size() - 1);
        EXPECT_DOUBLE_EQ(s.connectorHeadings[k].at.y, kw::connectorHeading(con).at.y * 2);
    }
    EXPECT_EQ(s.connectorLines.size(), 3 * linePoints);
}

kw::CrossingInputs splinesOff() {
    kw::CrossingInputs in = kwtest::fourBranches90();
    in.SplinesLinksverkehr = true; // settings alone draw nothing
    return in;
}

INSTANTIATE_TEST_SUITE_P(
    Crossings, ConnectorPresence,
    ::testing::Values(PresenceCase{"Off", splinesOff(), 0},
                      PresenceCase{"ThreeBranches", withSplines(kwtest::startUp()), 6},
                      PresenceCase{"FourBranchesLeftHand", withSplines(kwtest::fourBranches90(), true), 12},
                      PresenceCase{"SixBranches", withSplines(kwtest::sixBranches60()), 30}),
    [](const auto &info) { return std::string(info.param.name); });

// The straight ways through a crossing of four branches at right angles: from each branch to
// the one opposite, passing the centre halfway on the driving side.
struct SideCase {
    const char *name;
    bool leftHand;
    double side; // +1: the heading lies right of the direction of travel, −1: left
};
void PrintTo(const SideCase &c, std::ostream *os) {
    *os << c.name;
}
class ConnectorSide : public ::testing::TestWithParam<SideCase> {};

TEST_P(ConnectorSide, HeadingsPointTheWayOfTravelOnTheDrivingSide) {
    const SideCase &c = GetParam();
    const kw::PreviewResult r = kw::makePreview(withSplines(kwtest::fourBranches90(), c.leftHand));
    ASSERT_EQ(r.connectors.size(), 12u);
    const kw::PreviewGeometry g = kw::buildPreviewGeometry(r);
    const double laneOffset = 7.0 / 4;
    int straight = 0;
    for (std::size_t k = 0; k < r.connectors.size(); ++k) {
        const kw::Connector &con = r.connectors[k];
        const kw::PreviewHeading &h = g.connectorHeadings[k];
        EXPECT_NEAR(std::hypot(h.dirX, h.dirZ), 1, 1e-12);
        // Along the points: the heading looks from the start towards the end.
        const kw::SplinePoint &a = con.points.front(), &b = con.points.back();
        EXPECT_GT((b.x - a.x) * h.dirX + (b.z - a.z) * h.dirZ, 0) << con.from << "-" << con.to;
        if ((con.to - con.from + 4) % 4 != 2) continue;
        ++straight;
        // Into the crossing from branch `from`: against the outward direction of its end.
        const kw::PreviewBranchEnd &e = r.ends[static_cast<std::size_t>(con.from - 1)];
        EXPECT_NEAR(h.dirX * -e.dirX + h.dirZ * -e.dirZ, 1, 1e-9);
        // Seen from above with x to the right and z down, right of the way (dx, dz) is (−dz, dx).
        const double right = h.at.x * -h.dirZ + h.at.z * h.dirX;
        EXPECT_NEAR(right, c.side * laneOffset, 1e-9) << con.from << "-" << con.to;
    }
    EXPECT_EQ(straight, 4);
}

INSTANTIATE_TEST_SUITE_P(Traffic, ConnectorSide,
                         ::testing::Values(SideCase{"RightHand", false, 1}, SideCase{"LeftHand", true, -1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ConnectorSide, LeftHandTrafficMirrorsEachHeadingAcrossItsBranchAxis) {
    // Branch 1 points along −z; mirrored across the z axis, 1→3 keeps its way and changes side.
    const kw::PreviewResult right = kw::makePreview(withSplines(kwtest::fourBranches90()));
    const kw::PreviewResult left = kw::makePreview(withSplines(kwtest::fourBranches90(), true));
    const auto oneToThree = [](const kw::PreviewResult &r) {
        return *std::find_if(r.connectors.begin(), r.connectors.end(),
                             [](const kw::Connector &c) { return c.from == 1 && c.to == 3; });
    };
    const kw::ConnectorHeading r13 = kw::connectorHeading(oneToThree(right));
    const kw::ConnectorHeading l13 = kw::connectorHeading(oneToThree(left));
    EXPECT_NEAR(r13.at.x, -l13.at.x, 1e-9);
    EXPECT_NEAR(r13.at.z, l13.at.z, 1e-9);
    EXPECT_NEAR(r13.dirZ, l13.dirZ, 1e-12);
    EXPECT_GT(r13.dirZ, 0.99); // from branch 1 (at −z) towards branch 3 (at +z)
}

struct HeadingCase {
    const char *name;
    std::vector<kw::SplinePoint> points;
    kw::SplinePoint at;
    double dirX, dirZ;
};
void PrintTo(const HeadingCase &c, std::ostream *os) {
    *os << c.name;
}
class Heading : public ::testing::TestWithParam<HeadingCase> {};

TEST_P(Heading, LiesHalfwayAlongTheLengthAndPointsAlongTheStepThere) {
    const HeadingCase &c = GetParam();
    kw::Connector con;
    con.points = c.points;
    const kw::ConnectorHeading h = kw::connectorHeading(con);
    EXPECT_NEAR(h.at.x, c.at.x, 1e-12);
    EXPECT_NEAR(h.at.y, c.at.y, 1e-12);
    EXPECT_NEAR(h.at.z, c.at.z, 1e-12);
    EXPECT_NEAR(h.dirX, c.dirX, 1e-12);
    EXPECT_NEAR(h.dirZ, c.dirZ, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Heading,
    ::testing::Values(
        // Uneven steps: halfway by length (5 of 10 m), not at the middle point.
        HeadingCase{"UnevenSteps", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {10, 2, 0}}, {5, 0.75, 0}, 1, 0},
        // An L: 4 m east, then 4 m south (+z); halfway is the corner's end of the first leg.
        HeadingCase{"Corner", {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}}, {4, 0, 0}, 1, 0},
        HeadingCase{"PastTheCorner", {{0, 0, 0}, {4, 0, 0}, {4, 0, 6}}, {4, 0, 1}, 0, 1},
        // A repeated point has no direction and is passed over.
        HeadingCase{"RepeatedPoint", {{0, 0, 0}, {0, 0, 0}, {0, 0, -2}}, {0, 0, -1}, 0, -1}),
    [](const auto &info) { return std::string(info.param.name); });

// The connectors are laid on the mesh as a run builds it; the picture's mesh is the same with
// the splines on as off, and the notes on the connectors follow those on the crossing.
TEST(ConnectorPictures, TheSplinesChangeNeitherTheMeshNorTheNotesOnTheCrossing) {
    kw::CrossingInputs in = kwtest::startUp();
    kwtest::withVerge(in, {{30, -30, 0.2}}); // wider than the corners' radii: folds
    const kw::PreviewResult off = kw::makePreview(in);
    in = withSplines(in);
    in.SplineSpurabstand = "4"; // every lane end off the road
    const kw::PreviewResult on = kw::makePreview(in);
    ASSERT_TRUE(off.hasPicture && on.hasPicture) << off.message << on.message;
    ASSERT_EQ(on.mesh.vertices.size(), off.mesh.vertices.size());
    for (std::size_t i = 0; i < on.mesh.vertices.size(); ++i)
        ASSERT_TRUE(on.mesh.vertices[i].x == off.mesh.vertices[i].x &&
                    on.mesh.vertices[i].y == off.mesh.vertices[i].y &&
                    on.mesh.vertices[i].z == off.mesh.vertices[i].z)
            << i;
    EXPECT_EQ(on.mesh.triangles, off.mesh.triangles);
    EXPECT_EQ(on.mesh.texReach, off.mesh.texReach);
    EXPECT_EQ(on.triangleFacesDown, off.triangleFacesDown);
    ASSERT_FALSE(off.notes.empty());
    ASSERT_GT(on.notes.size(), off.notes.size());
    EXPECT_TRUE(std::equal(off.notes.begin(), off.notes.end(), on.notes.begin()));
    for (std::size_t i = off.notes.size(); i < on.notes.size(); ++i)
        EXPECT_EQ(on.notes[i].rfind("Verbindung von Abzweig ", 0), 0u) << on.notes[i];
}

TEST(ConnectorPictures, UnreadableSplineNumbersKeepTheCrossingAndSayWhy) {
    kw::CrossingInputs in = withSplines(kwtest::startUp());
    in.SplinePunktabstand = "eins";
    const kw::PreviewResult r = kw::makePreview(in);
    ASSERT_TRUE(r.hasPicture) << r.message;
    EXPECT_TRUE(r.connectors.empty());
    EXPECT_TRUE(hasNoteStarting(r, "Keine Splines in der Vorschau: "));
}

TEST(ConnectorPictures, AConnectorThatCannotBeBuiltIsNamedInTheNotesAndTheOthersShow) {
    // A lane offset beyond the road's half width puts every lane end off the road.
    kw::CrossingInputs in = withSplines(kwtest::startUp());
    in.SplineSpurabstand = "4";
    const kw::PreviewResult r = kw::makePreview(in);
    ASSERT_TRUE(r.hasPicture) << r.message;
    EXPECT_TRUE(r.connectors.empty());
    EXPECT_TRUE(hasNoteStarting(r, "Verbindung von Abzweig 1 nach Abzweig 2 nicht gebaut: "));
    EXPECT_TRUE(hasNoteStarting(r, "Verbindung von Abzweig 3 nach Abzweig 2 nicht gebaut: "));
    // The ordinary offset builds them all, with no such note.
    in.SplineSpurabstand.clear();
    const kw::PreviewResult ok = kw::makePreview(in);
    EXPECT_EQ(ok.connectors.size(), 6u);
    EXPECT_FALSE(hasNoteStarting(ok, "Verbindung von"));
}

} // namespace
