// The connectors' splines as a run writes them: judged from the two files on disk, the mesh
// file's road triangles against the splines file's points, not from the generator's numbers.
#include "crossing/Connectors.h"
#include "base/Errors.h"
#include "crossing/GenerationRun.h"

#include "tests/support/Crossings.h"
#include "tests/support/Files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using kwtest::TempFolder;

struct P3 {
    double x = 0, y = 0, z = 0;
};

// The road of a written mesh file: its vertices and the triangles of the first subset.
struct WrittenRoad {
    std::vector<P3> vertices;
    std::vector<std::array<int, 3>> triangles;

    // The road's height under (x, z), or NAN where no road triangle lies.
    double heightAt(double x, double z) const {
        for (const auto &t : triangles) {
            const P3 &a = vertices[static_cast<std::size_t>(t[0])],
                     &b = vertices[static_cast<std::size_t>(t[1])],
                     &c = vertices[static_cast<std::size_t>(t[2])];
            const double det = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
            if (std::fabs(det) < 1e-12) continue;
            const double wb = ((x - a.x) * (c.z - a.z) - (c.x - a.x) * (z - a.z)) / det;
            const double wc = ((b.x - a.x) * (z - a.z) - (x - a.x) * (b.z - a.z)) / det;
            const double wa = 1 - wb - wc;
            // The written numbers have four decimals: a point on the road's border may land
            // a twentieth of a millimetre beside it.
            constexpr double tol = 1e-4;
            if (wa >= -tol && wb >= -tol && wc >= -tol) return wa * a.y + wb * b.y + wc * c.y;
        }
        return NAN;
    }
};

std::vector<double> numbers(const std::string &text) {
    std::vector<double> v;
    std::istringstream in(text);
    for (double x; in >> x;)
        v.push_back(x);
    return v;
}

WrittenRoad readRoad(const std::string &i3d) {
    WrittenRoad road;
    road.vertices.push_back({0, 0, 0}); // the centre, written without a text to parse apart
    const std::regex vertex(R"re(<v p="([^"]*)")re");
    bool first = true;
    for (auto it = std::sregex_iterator(i3d.begin(), i3d.end(), vertex); it != std::sregex_iterator(); ++it) {
        if (first) { // the centre's line
            first = false;
            continue;
        }
        const std::vector<double> p = numbers((*it)[1]);
        road.vertices.push_back({p.at(0), p.at(1), p.at(2)});
    }
    const std::regex triangle(R"re(<t vi="(\d+) (\d+) (\d+)")re");
    std::vector<std::array<int, 3>> all;
    for (auto it = std::sregex_iterator(i3d.begin(), i3d.end(), triangle); it != std::sregex_iterator(); ++it)
        all.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3])});
    std::smatch subset;
    EXPECT_TRUE(std::regex_search(
        i3d, subset,
        std::regex(
            R"re(<Subset firstVertex="\d+" numVertices="\d+" firstIndex="(\d+)" numIndices="(\d+)")re")));
    const int firstIndex = std::stoi(subset[1]), numIndices = std::stoi(subset[2]);
    for (int t = firstIndex / 3; t < (firstIndex + numIndices) / 3; ++t)
        road.triangles.push_back(all.at(static_cast<std::size_t>(t)));
    return road;
}

struct WrittenSpline {
    std::string name;
    std::vector<std::string> texts; // the points as written
    std::vector<P3> points;
};

std::vector<WrittenSpline> readSplines(const std::string &i3d) {
    std::vector<WrittenSpline> splines;
    const std::regex line(R"re(<NurbsCurve name="([^"]*)"|<cv c="([^"]*)"/>)re");
    for (auto it = std::sregex_iterator(i3d.begin(), i3d.end(), line); it != std::sregex_iterator(); ++it) {
        if ((*it)[1].matched) {
            splines.push_back({(*it)[1], {}, {}});
        } else {
            const std::vector<double> p = numbers((*it)[2]);
            splines.back().texts.push_back((*it)[2]);
            splines.back().points.push_back({p.at(0), p.at(1), p.at(2)});
        }
    }
    return splines;
}

// One run with splines in a fresh folder; the two files as written.
struct SplineRun {
    TempFolder dir;
    kw::RunLog log;
    std::string mesh, splines;

    explicit SplineRun(kw::CrossingInputs in) {
        in.i3dFileName = (dir.path() / "k.i3d").string();
        in.SplinesErzeugen = true;
        EXPECT_EQ(kw::GenerationRun(in, log), kw::RunEnd::Completed);
        mesh = kwtest::readBytes(dir.path() / "k.i3d");
        splines = kwtest::readBytes(dir.path() / "k_splines.i3d");
    }
};

kw::CrossingInputs withRadius(kw::CrossingInputs in, const std::string &r) {
    for (int j = 1; j <= 6; ++j)
        in.Radius[static_cast<std::size_t>(j)] = r;
    return in;
}

struct Case {
    const char *name;
    kw::CrossingInputs in;
    int branches;
};

std::vector<Case> crossings() {
    kw::CrossingInputs five = kwtest::startUp();
    five.enabled[4] = five.enabled[5] = true;
    five.enabled[6] = false;
    for (int j = 2; j <= 5; ++j)
        five.Winkel[static_cast<std::size_t>(j)] = "72";
    kw::CrossingInputs wide = withRadius(kwtest::fourBranches90(), "12");
    wide.Breite = "9";
    kw::CrossingInputs leftHand = kwtest::fourBranches90();
    leftHand.SplinesLinksverkehr = true;
    // Six branches of uneven angles, a corner of radius 0 and one of 10 m: some ways through
    // find no single arc on the road and take the widest cubic that stays on it.
    kw::CrossingInputs mixed = kwtest::sixBranches60();
    mixed.Breite = "8";
    mixed.enabled[4] = mixed.enabled[5] = mixed.enabled[6] = true;
    const char *angles[] = {"40", "70", "50", "90", "40"};
    const char *radii[] = {"10", "2", "0", "5", "3", "3"};
    for (int j = 2; j <= 6; ++j)
        mixed.Winkel[static_cast<std::size_t>(j)] = angles[j - 2];
    for (int j = 1; j <= 6; ++j)
        mixed.Radius[static_cast<std::size_t>(j)] = radii[j - 1];
    kw::CrossingInputs fine = kwtest::sixBranches60();
    fine.minWinkel = "1";
    return {
        {"StartUp", kwtest::startUp(), 3},
        {"T", kwtest::threeBranches("90", "180"), 3},
        {"Reflex", kwtest::threeBranches("60", "60"), 3},
        {"Four90", kwtest::fourBranches90(), 4},
        {"Four90LeftHand", leftHand, 4},
        {"WideRadius", wide, 4},
        {"Five72", five, 5},
        {"Six60FineArcs", fine, 6},
        {"SixMixed", mixed, 6},
    };
}

class ConnectorFiles : public testing::TestWithParam<Case> {};

// Every way through the crossing, each on the road within 1 cm of its height plus the
// offset, with a point at least every metre, leaving and joining its lanes along them, the
// ends of one lane written alike by all its connectors.
TEST_P(ConnectorFiles, EveryWayThroughOnTheRoad) {
    const Case &c = GetParam();
    SplineRun run(c.in);
    const WrittenRoad road = readRoad(run.mesh);
    const std::vector<WrittenSpline> splines = readSplines(run.splines);
    ASSERT_EQ(splines.size(), static_cast<std::size_t>(c.branches * (c.branches - 1))) << run.splines;
    EXPECT_TRUE(run.log.notes.empty());

    std::map<int, std::string> laneStart, laneEnd;
    for (const WrittenSpline &s : splines) {
        SCOPED_TRACE(s.name);
        const int from = std::stoi(s.name.substr(0, s.name.find('-')));
        const int to = std::stoi(s.name.substr(s.name.find('-') + 1));
        ASSERT_NE(from, to);
        ASSERT_GE(s.points.size(), 4u);
        for (const P3 &p : s.points) {
            const double h = road.heightAt(p.x, p.z);
            ASSERT_FALSE(std::isnan(h)) << "off the road: " << p.x << " " << p.z;
            EXPECT_NEAR(p.y, h + 0.1, 0.01);
        }
        for (std::size_t k = 1; k < s.points.size(); ++k)
            EXPECT_LE(std::hypot(s.points[k].x - s.points[k - 1].x, s.points[k].z - s.points[k - 1].z),
                      1.0 + 1e-3);
        // Shared ends: the same text wherever the lane is met.
        const auto [startAt, newStart] = laneStart.emplace(from, s.texts.front());
        EXPECT_EQ(startAt->second, s.texts.front());
        const auto [endAt, newEnd] = laneEnd.emplace(to, s.texts.back());
        EXPECT_EQ(endAt->second, s.texts.back());
    }
    EXPECT_EQ(laneStart.size(), static_cast<std::size_t>(c.branches));
    EXPECT_EQ(laneEnd.size(), static_cast<std::size_t>(c.branches));
}

INSTANTIATE_TEST_SUITE_P(Crossings, ConnectorFiles, testing::ValuesIn(crossings()),
                         [](const testing::TestParamInfo<Case> &i) { return std::string(i.param.name); });

// The model behind the files, for what the file cannot say by itself: the lanes' sides,
// tangency and radii.
struct Model {
    kw::CrossingModel model;
    kw::Connectors connectors;
    explicit Model(const kw::CrossingInputs &in, bool leftHand = false) {
        EXPECT_TRUE(kw::buildCrossingModel(in, model));
        kw::ConnectorSettings s;
        s.laneOffset = model.params.Breite / 4;
        s.leftHandTraffic = leftHand;
        connectors = kw::buildConnectors(model.layout, model.mesh, s);
    }
    const kw::Connector &get(int from, int to) const {
        for (const kw::Connector &c : connectors.built)
            if (c.from == from && c.to == to) return c;
        throw std::runtime_error("no connector " + std::to_string(from) + "-" + std::to_string(to));
    }
};

// Branch 1 points along -z, branch 2 (90 degrees on, counter-clockwise from above) along -x.
// In right-hand traffic the way in on branch 1 is at x = -1.75 and the way out at x = +1.75.
TEST(Connectors, LanesOnTheRightOfTheDirectionOfTravel) {
    const Model m(kwtest::fourBranches90());
    const kw::Connector &c12 = m.get(1, 2);
    EXPECT_DOUBLE_EQ(c12.points.front().x, -1.75);
    EXPECT_DOUBLE_EQ(c12.points.front().z, -6.5);
    EXPECT_NEAR(c12.points.back().x, -6.5, 1e-12);
    EXPECT_NEAR(c12.points.back().z, -1.75, 1e-12);
    const kw::Connector &c31 = m.get(3, 1);
    EXPECT_NEAR(c31.points.back().x, 1.75, 1e-12);
    EXPECT_NEAR(c31.points.back().z, -6.5, 1e-12);
}

// A right turn follows the corner's arc at the lane's distance (3 + 1.75), a left turn the
// far corner's (3 + 3.5 + 1.75); straight on is straight.
TEST(Connectors, TurnsAsWideAsTheLanesAllow) {
    const Model m(kwtest::fourBranches90());
    EXPECT_NEAR(m.get(1, 2).smallestRadius, 4.75, 1e-9);
    EXPECT_NEAR(m.get(1, 4).smallestRadius, 8.25, 1e-9);
    EXPECT_EQ(m.get(1, 3).smallestRadius, kw::kStraight);
    EXPECT_NEAR(m.get(1, 3).length, 13, 1e-9);
    EXPECT_NEAR(m.get(1, 2).length, 4.75 * std::acos(0.0), 1e-9);
}

// The first and the last step run along the lane: into the crossing at the start, out of it
// at the end.
TEST(Connectors, TangentToTheBranchesAtBothEnds) {
    for (const kw::CrossingInputs &in :
         {kwtest::startUp(), kwtest::sixBranches60(), kwtest::threeBranches("60", "60")}) {
        const Model m(in);
        for (const kw::Connector &c : m.connectors.built) {
            SCOPED_TRACE(std::to_string(c.from) + "-" + std::to_string(c.to));
            const auto direction = [](const kw::SplinePoint &a, const kw::SplinePoint &b) {
                return std::atan2(b.x - a.x, b.z - a.z);
            };
            const double dIn = m.model.layout.drehWinkel[c.from], dOut = m.model.layout.drehWinkel[c.to];
            // Outward along branch k is (-sin d, -cos d): atan2 of that is d + pi.
            const double inward =
                std::remainder(direction(c.points[0], c.points[1]) - dIn, 2 * std::numbers::pi);
            const double outward = std::remainder(direction(c.points[c.points.size() - 2], c.points.back()) -
                                                      dOut - std::numbers::pi,
                                                  2 * std::numbers::pi);
            EXPECT_NEAR(inward, 0, 1e-9);
            EXPECT_NEAR(outward, 0, 1e-9);
        }
    }
}

// Left-hand traffic is right-hand traffic in a mirror: mirrored in x, branch k of the
// four-way crossing becomes branch 2 - k (mod 4), and its connectors the other's.
TEST(Connectors, LeftHandTrafficMirrorsRightHandTraffic) {
    const Model right(kwtest::fourBranches90()), left(kwtest::fourBranches90(), true);
    const auto mirrored = [](int k) { return (4 - (k - 1)) % 4 + 1; };
    ASSERT_EQ(left.connectors.built.size(), 12u);
    for (const kw::Connector &l : left.connectors.built) {
        const kw::Connector &r = right.get(mirrored(l.from), mirrored(l.to));
        SCOPED_TRACE(std::to_string(l.from) + "-" + std::to_string(l.to));
        ASSERT_EQ(l.points.size(), r.points.size());
        for (std::size_t k = 0; k < l.points.size(); ++k) {
            EXPECT_NEAR(l.points[k].x, -r.points[k].x, 1e-9);
            EXPECT_NEAR(l.points[k].z, r.points[k].z, 1e-9);
        }
        EXPECT_NEAR(l.smallestRadius, r.smallestRadius, 1e-9);
    }
}

// A lane that does not fit on the road: every connector is named as not built, and the run
// still writes the file with the others (here: none).
TEST(Connectors, LaneOffTheRoadIsNamed) {
    kw::CrossingInputs in = kwtest::startUp();
    in.SplineSpurabstand = "3,6"; // the road is 7 m wide
    SplineRun run(in);
    EXPECT_TRUE(readSplines(run.splines).empty());
    ASSERT_EQ(run.log.notes.size(), 6u);
    EXPECT_EQ(run.log.notes[0],
              "Verbindung von Abzweig 1 nach Abzweig 2 nicht gebaut: die Spur liegt bei diesem "
              "Spurabstand nicht auf der Fahrbahn");
}

// Three branches whose narrow corners and a 30 m arc fold the road over itself: the way from
// branch 1 to branch 2 finds no path on the road. It is named, in the report too, and the
// other five are written.
TEST(Connectors, AConnectorThatCannotBeBuiltIsNamedAndTheRestWritten) {
    kw::CrossingInputs in = kwtest::threeBranches("36,1", "15,6");
    in.Breite = "9";
    in.Radius[1] = "30";
    in.Radius[2] = in.Radius[3] = "6";
    SplineRun run(in);
    const std::vector<WrittenSpline> splines = readSplines(run.splines);
    ASSERT_EQ(splines.size(), 5u);
    for (const WrittenSpline &s : splines)
        EXPECT_NE(s.name, "1-2");
    ASSERT_EQ(run.log.notes.size(), 1u);
    EXPECT_EQ(run.log.notes[0],
              "Verbindung von Abzweig 1 nach Abzweig 2 nicht gebaut: der Weg verließe die Fahrbahn");
    EXPECT_EQ(run.log.lines.back(), "  1-2: nicht gebaut, der Weg verließe die Fahrbahn");
    EXPECT_NE(
        std::find(run.log.lines.begin(), run.log.lines.end(), "- Verbindungen 5 von 6 ----------------"),
        run.log.lines.end());
}

TEST(Connectors, SpacingAndOffsetAreChecked) {
    const Model m(kwtest::startUp());
    kw::ConnectorSettings s;
    s.laneOffset = 1;
    s.pointSpacing = 0;
    EXPECT_THROW(kw::buildConnectors(m.model.layout, m.model.mesh, s), kw::Error);
    s.pointSpacing = 1;
    s.laneOffset = -1;
    EXPECT_THROW(kw::buildConnectors(m.model.layout, m.model.mesh, s), kw::Error);
}

// A finer spacing gives more points, never fewer than four on the shortest connector.
TEST(Connectors, PointSpacingIsASetting) {
    kw::CrossingInputs in = kwtest::fourBranches90();
    in.SplinePunktabstand = "0,25";
    SplineRun run(in);
    for (const WrittenSpline &s : readSplines(run.splines))
        for (std::size_t k = 1; k < s.points.size(); ++k)
            EXPECT_LE(std::hypot(s.points[k].x - s.points[k - 1].x, s.points[k].z - s.points[k - 1].z),
                      0.25 + 1e-3);
}

// The report names every connector with its length and smallest radius after the end
// coordinates.
TEST(Connectors, ReportListsEveryConnector) {
    SplineRun run(kwtest::fourBranches90());
    const std::vector<std::string> &lines = run.log.lines;
    const auto block = std::find(lines.begin(), lines.end(), "- Verbindungen 12 von 12 ----------------");
    ASSERT_NE(block, lines.end());
    EXPECT_EQ(*(block + 1), "  1-2: Länge = 7.4613 - kleinster Radius = 4.7500");
    EXPECT_EQ(*(block + 2), "  1-3: Länge = 13.0000 - gerade");
    EXPECT_EQ(lines.end() - block, 13);
}

} // namespace
