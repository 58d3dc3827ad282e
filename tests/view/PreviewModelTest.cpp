// The drawing data of the preview, computed without any toolkit.
#include "tests/support/PreviewCrossings.h"

#include "view/PreviewModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>
#include <set>
#include <stop_token>
#include <tuple>

using namespace pvtest;

namespace {

// Corner k (between branch k and k+1) of the start-up crossing spans the directions
// 120·(k−1) to 120·k degrees.
bool inSectorOfCorner120(double angle, int corner) {
    // Both bounds are strict, so a direction exactly on a branch axis belongs to no corner: corner
    // 2 takes angles above 120 and below 240. The angle has to come in as 0 to 360, because a
    // negative one matches none of the corners 1 to 3.
    return angle > 120.0 * (corner - 1) && angle < 120.0 * corner;
}

// Mean of the triangle's three vertices. It lies inside the triangle, so it settles which corner a
// triangle belongs to even where its vertices sit on a sector's border.
kw::VertexPlace centroid(const kw::PlaceMesh &m, const std::array<int, 3> &t) {
    // The braces zero the sums; without them the additions below would start from indeterminate
    // values.
    kw::VertexPlace c{};
    for (int i : t) {
        const auto &v = m.vertices[static_cast<std::size_t>(i)];
        c.x += v.x / 3;
        c.y += v.y / 3;
        c.z += v.z / 3;
    }
    return c;
}

// Counts entries equal to 1, not merely nonzero ones, so the flag vectors must hold 0 or 1. The
// cast to int lets the result be compared with the signed triangle counts.
int count(const std::vector<std::uint8_t> &flags) {
    return static_cast<int>(std::count(flags.begin(), flags.end(), 1));
}

// Shoelace area of a closed ground polyline.
double polygonArea(const std::vector<kw::PreviewPoint> &p) {
    // The signed cross products add up to twice the area. For the unit square (0,0), (1,0), (1,1),
    // (0,1) the terms are 0, 1, 1, 0, which gives 2 / 2 = 1. An empty polyline gives 0.
    double a = 0;
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto &q = p[i];
        // The modulo joins the last point to the first, so the polyline need not repeat its start;
        // a repeated start point would only add a zero term.
        const auto &r = p[(i + 1) % p.size()];
        a += q.x * r.z - r.x * q.z;
    }
    // The absolute value makes the result independent of the direction in which the polyline runs
    // round.
    return std::fabs(a) / 2;
}

// Plain substring search, so the part may stand anywhere in a note. With no notes the answer is
// false.
bool hasNoteWith(const kw::PreviewResult &r, const std::string &part) {
    return std::any_of(r.notes.begin(), r.notes.end(),
                       [&](const std::string &n) { return n.find(part) != std::string::npos; });
}

} // namespace

// The baseline for the fold and cause tests further down: inputs without a peculiarity must yield
// neither a down-facing triangle nor a note.
TEST(PreviewModel, OrdinaryCrossingsFaceUpEverywhereAndGiveNoNotes) {
    for (const kw::CrossingInputs &in :
         {startUp(), withVerge(startUp(), {{1, -30, 0.2}, {2, 10, 0.5}}), largeCrossing()}) {
        const kw::PreviewResult r = kw::makePreview(in);
        ASSERT_TRUE(r.hasPicture) << r.message;
        // An empty mesh would pass the count of down-facing triangles below without having shown
        // anything.
        ASSERT_FALSE(r.mesh.triangles.empty());
        // The flags run parallel to the triangles, one entry per triangle and under the same
        // index.
        ASSERT_EQ(r.triangleFacesDown.size(), r.mesh.triangles.size());
        EXPECT_EQ(count(r.triangleFacesDown), 0);
        // The streamed text is evaluated only when the expectation fails, and then there is a
        // first note to show.
        EXPECT_TRUE(r.notes.empty()) << r.notes.front();
        EXPECT_TRUE(r.message.empty());
    }
}

TEST(PreviewModel, TrianglesAreSplitIntoRoadAndVergeByTheSubsets) {
    const kw::PreviewResult r = kw::makePreview(withVerge(startUp(), {{1, -30, 0.2}, {2, 10, 0.5}}));
    ASSERT_TRUE(r.hasPicture);
    ASSERT_EQ(r.mesh.subsets.size(), 2u);
    // Subset 0 is the road and subset 1 the verge; their sizes count indices, three to a triangle.
    const int road = r.mesh.subsets[0].numIndices / 3;
    const int verge = r.mesh.subsets[1].numIndices / 3;
    ASSERT_EQ(static_cast<int>(r.triangleIsVerge.size()), road + verge);
    // The total alone would not show where the flags stand; the loop below also fixes their order,
    // road before verge.
    EXPECT_EQ(count(r.triangleIsVerge), verge);
    // The road triangles come first; every one of them uses only road vertices.
    for (int t = 0; t < road + verge; ++t) {
        const bool isVerge = r.triangleIsVerge[static_cast<std::size_t>(t)];
        EXPECT_EQ(isVerge, t >= road) << t;
        // A negative vertexRow marks a road vertex. The two parts therefore share no vertices: the
        // verge's row 0 lies at road height but has vertices of its own.
        for (int v : r.mesh.triangles[static_cast<std::size_t>(t)])
            EXPECT_EQ(r.vertexRow[static_cast<std::size_t>(v)] >= 0, isVerge) << t;
    }
}

TEST(PreviewModel, VergeRowsMatchTheHeightsOfTheSegments) {
    // Row 1 is 0.5 below the road (1 m at -30 degrees), row 2 another 2·sin 10° above it.
    const kw::PreviewResult r = kw::makePreview(withVerge(startUp(), {{1, -30, 0.2}, {2, 10, 0.5}}));
    ASSERT_TRUE(r.hasPicture);
    EXPECT_EQ(r.nSegments, 2);
    // Heights add up from row to row: 0, then 1·sin(-30°) = -0.5, then -0.5 + 2·sin 10° ≈ -0.153.
    // acos(-1) supplies pi for the conversion to radians.
    const double expected[] = {0.0, -0.5, -0.5 + 2 * std::sin(10 * std::acos(-1.0) / 180)};
    int perRow[3] = {0, 0, 0};
    for (std::size_t i = 0; i < r.mesh.vertices.size(); ++i) {
        const int row = r.vertexRow[i];
        // Road vertices have no row and must lie at exactly 0, so they are checked without a
        // tolerance and kept out of the row counts.
        if (row < 0) {
            EXPECT_EQ(r.mesh.vertices[i].y, 0.0);
            continue;
        }
        // This has to stop the test, not just report, because row indexes the two arrays of three
        // entries right below.
        ASSERT_LE(row, 2);
        ++perRow[row];
        EXPECT_NEAR(r.mesh.vertices[i].y, expected[row], 1e-9) << "vertex " << i << " row " << row;
    }
    // Three empty rows would also be equal to one another, so the first is required to have
    // vertices.
    EXPECT_GT(perRow[0], 0);
    // A segment joins its two rows vertex by vertex, which needs rows of equal length.
    EXPECT_EQ(perRow[0], perRow[1]);
    EXPECT_EQ(perRow[1], perRow[2]);
}

TEST(PreviewModel, VergeBandsCoverTheVergeTrianglesBetweenTheirTwoRows) {
    const kw::PreviewResult r = kw::makePreview(withVerge(startUp(), {{1, -30, 0.2}, {2, 10, 0.5}}));
    ASSERT_TRUE(r.hasPicture);
    ASSERT_EQ(r.vergeBands.size(), 3u * 2u); // three corners, two segments
    // The verge triangles follow the road triangles, so the first band starts at the number of
    // road triangles.
    int next = r.mesh.subsets[0].numIndices / 3;
    for (const auto &b : r.vergeBands) {
        // next is the end of the bands seen so far. A gap, an overlap or a band out of order makes
        // it differ from firstTriangle.
        EXPECT_EQ(b.firstTriangle, next); // in triangle order, without gaps
        next += b.triangleCount;
        // Two rows of n vertices enclose n - 1 quadrilaterals of two triangles: a row length of 5
        // gives 8 triangles.
        EXPECT_EQ(b.triangleCount, 2 * (b.rowLength - 1));
        for (int j = 0; j < b.rowLength; ++j) {
            // innerRow and outerRow are indices of a row's first vertex, and the row's other
            // vertices follow directly. Segments count from 1 and rows from 0, so segment 1 lies
            // between rows 0 and 1.
            EXPECT_EQ(r.vertexRow[static_cast<std::size_t>(b.innerRow + j)], b.segment - 1);
            EXPECT_EQ(r.vertexRow[static_cast<std::size_t>(b.outerRow + j)], b.segment);
        }
        for (int t = b.firstTriangle; t < b.firstTriangle + b.triangleCount; ++t) {
            EXPECT_EQ(r.triangleCorner[static_cast<std::size_t>(t)], b.corner);
            for (int v : r.mesh.triangles[static_cast<std::size_t>(t)]) {
                // Half-open ranges: the vertex at innerRow + rowLength already lies past the row.
                const bool inner = v >= b.innerRow && v < b.innerRow + b.rowLength;
                const bool outer = v >= b.outerRow && v < b.outerRow + b.rowLength;
                EXPECT_TRUE(inner || outer) << "triangle " << t << " vertex " << v;
            }
        }
    }
    // The last band has to end with the mesh, so no verge triangle is left without a band.
    EXPECT_EQ(next, static_cast<int>(r.mesh.triangles.size()));
}

TEST(PreviewModel, VergeTrianglesBelongToTheCornerTheyLieIn) {
    const kw::PreviewResult r = kw::makePreview(withVerge(startUp(), {{1, -30, 0.2}}));
    ASSERT_TRUE(r.hasPicture);
    // Collects the corners met, since the checks in the loop would also pass if a corner had no
    // verge triangles at all.
    std::set<int> corners;
    for (std::size_t t = 0; t < r.mesh.triangles.size(); ++t) {
        if (!r.triangleIsVerge[t]) {
            // Corner numbers start at 1; 0 stands for a road triangle, which belongs to no corner.
            EXPECT_EQ(r.triangleCorner[t], 0);
            continue;
        }
        const int corner = r.triangleCorner[t];
        corners.insert(corner);
        const auto c = centroid(r.mesh, r.mesh.triangles[t]);
        EXPECT_TRUE(inSectorOfCorner120(groundAngle(c.x, c.z), corner))
            << "triangle " << t << " at angle " << groundAngle(c.x, c.z) << " given corner " << corner;
    }
    EXPECT_EQ(corners, (std::set<int>{1, 2, 3}));
}

// Radii of branches 1..3 and the corners whose verge must fold. The radius of branch k+1
// rounds corner k; branch 1's rounds the closing corner 3.
struct FoldCase {
    // Also becomes the suffix of the test's name, so it may hold only letters and digits.
    const char *name;
    // Text, not numbers, because the crossing's inputs are given as typed strings.
    std::string r1, r2, r3;
    std::set<int> folded;
};
// GoogleTest finds this overload through the type's namespace and prints the case by name in its
// messages instead of dumping its bytes.
void PrintTo(const FoldCase &c, std::ostream *os) {
    *os << c.name;
}
class FoldedVerge : public ::testing::TestWithParam<FoldCase> {};

TEST_P(FoldedVerge, DownFacingTrianglesAreReportedForExactlyTheNarrowCorners) {
    const auto &[name, r1, r2, r3, folded] = GetParam();
    // The verge is 3 m wide. A corner folds when its radius is smaller than that, so 2.9 folds and
    // 3.1 does not.
    const kw::PreviewResult r = kw::makePreview(radiiWithFlatVerge(r1, r2, r3, 3.0));
    ASSERT_TRUE(r.hasPicture) << r.message;
    // Indexed directly by corner number, which starts at 1, so three corners need four entries.
    ASSERT_EQ(r.downFacingPerCorner.size(), 4u);
    for (int c = 1; c <= 3; ++c) {
        // The trailing space ends the number, so that the search for corner 1 could not match a
        // corner 10.
        const std::string note = "Rand an Ecke " + std::to_string(c) + " ";
        if (folded.count(c)) {
            EXPECT_GT(r.downFacingPerCorner[static_cast<std::size_t>(c)], 0) << "corner " << c;
            EXPECT_TRUE(hasNoteWith(r, note)) << "corner " << c;
        } else {
            EXPECT_EQ(r.downFacingPerCorner[static_cast<std::size_t>(c)], 0) << "corner " << c;
            EXPECT_FALSE(hasNoteWith(r, note)) << "corner " << c;
        }
    }
    // The road itself never folds here, and every down-facing triangle lies in its corner.
    EXPECT_EQ(std::accumulate(r.downFacingPerBranch.begin(), r.downFacingPerBranch.end(), 0), 0);
    // Counts the flagged triangles independently of the per-corner numbers; the two totals are
    // compared at the end.
    int down = 0;
    for (std::size_t t = 0; t < r.mesh.triangles.size(); ++t) {
        if (!r.triangleFacesDown[t]) continue;
        ++down;
        // Stops at a road triangle, whose corner 0 would make the sector check below meaningless.
        ASSERT_TRUE(r.triangleIsVerge[t]);
        const int corner = r.triangleCorner[t];
        EXPECT_TRUE(folded.count(corner)) << "triangle " << t << " in corner " << corner;
        const auto c = centroid(r.mesh, r.mesh.triangles[t]);
        EXPECT_TRUE(inSectorOfCorner120(groundAngle(c.x, c.z), corner)) << "triangle " << t;
    }
    // Equal totals show that no down-facing triangle is missing from the per-corner counts or
    // counted twice.
    EXPECT_EQ(down, std::accumulate(r.downFacingPerCorner.begin(), r.downFacingPerCorner.end(), 0));
}

INSTANTIATE_TEST_SUITE_P(Corners, FoldedVerge,
                         ::testing::Values(FoldCase{"AllNarrow", "0.5", "0.5", "0.5", {1, 2, 3}},
                                           FoldCase{"Branch1RoundsCorner3", "0.5", "5", "5", {3}},
                                           FoldCase{"Branch2RoundsCorner1", "5", "0.5", "5", {1}},
                                           FoldCase{"JustBelowWidth", "5", "5", "2.9", {2}},
                                           FoldCase{"JustAboveWidth", "5", "5", "3.1", {}}),
                         [](const auto &info) { return std::string(info.param.name); });

// Texture inputs and whether some coordinate leaves -32 … 32.
struct TexCase {
    const char *name;
    std::string roadLength, vergeLength, roadEnd;
    bool outside;
};
void PrintTo(const TexCase &c, std::ostream *os) {
    *os << c.name;
}
class TextureRange : public ::testing::TestWithParam<TexCase> {};

TEST_P(TextureRange, CoordinatesBeyond32AreNoted) {
    const auto &[name, roadLength, vergeLength, roadEnd, outside] = GetParam();
    // One verge segment is added so that the case with the tiny RandTexLaenge has a verge to act
    // on.
    kw::CrossingInputs in = withVerge(startUp(), {{1, -30, 0.2}});
    in.TexturLaenge = roadLength;
    in.RandTexLaenge = vergeLength;
    in.TexturEnde = roadEnd;
    const kw::PreviewResult r = kw::makePreview(in);
    ASSERT_TRUE(r.hasPicture) << r.message;
    EXPECT_EQ(hasNoteWith(r, "Texturkoordinaten außerhalb von -32 … 32"), outside);
    // One note covers the whole crossing, however many coordinates lie outside, and nothing else
    // may be noted alongside it.
    EXPECT_EQ(r.notes.size(), outside ? 1u : 0u);
}

// The limit itself still counts as inside: an end of 32 gives no note, 32.5 does. Road length,
// verge length and road end are pushed out one at a time, and -40 tests the lower side.
INSTANTIATE_TEST_SUITE_P(Inputs, TextureRange,
                         ::testing::Values(TexCase{"Ordinary", "20", "20", "1", false},
                                           TexCase{"TinyRoadLength", "0.01", "20", "1", true},
                                           TexCase{"TinyVergeLength", "20", "0.01", "1", true},
                                           TexCase{"EndOnTheLimit", "20", "20", "32", false},
                                           TexCase{"EndBeyondTheLimit", "20", "20", "32.5", true},
                                           TexCase{"NegativeEnd", "20", "20", "-40", true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(PreviewModel, UnreadableInputGivesItsMessageInsteadOfAPicture) {
    kw::CrossingInputs in = startUp();
    in.Breite = "sieben";
    const kw::PreviewResult r = kw::makePreview(in);
    EXPECT_FALSE(r.hasPicture);
    // rfind with position 0 can match only at the start, so this checks the prefix.
    EXPECT_EQ(r.message.rfind("Eingaben nicht lesbar: ", 0), 0u) << r.message;
    // The message has to quote the text that could not be read, so the user can find the field.
    EXPECT_NE(r.message.find("sieben"), std::string::npos) << r.message;
    EXPECT_TRUE(r.mesh.triangles.empty());
    EXPECT_TRUE(r.notes.empty());
}

TEST(PreviewModel, ArithmeticFaultGivesAMessage) {
    kw::CrossingInputs in = startUp();
    in.Winkel[2] = "0"; // a corner of 0 degrees: its arc would lie infinitely far out
    const kw::PreviewResult r = kw::makePreview(in);
    EXPECT_FALSE(r.hasPicture);
    // "0" is a readable number, so the message has a different opening from the one for unreadable
    // text.
    EXPECT_EQ(r.message.rfind("Eingaben nicht berechenbar: ", 0), 0u) << r.message;
}

TEST(PreviewModel, AngleSumAbove350GivesAMessageAnd350Passes) {
    kw::CrossingInputs in = startUp();
    in.Winkel[2] = "200";
    // With the comma as separator this reads as 150.01, so the sum is 200 + 150.01 = 350.01, just
    // over the limit.
    in.Winkel[3] = "150,01";
    in.decimalSeparator = ',';
    const kw::PreviewResult tooLarge = kw::makePreview(in);
    EXPECT_FALSE(tooLarge.hasPicture);
    EXPECT_NE(tooLarge.message.find("Winkelsumme zu groß"), std::string::npos) << tooLarge.message;
    EXPECT_TRUE(tooLarge.mesh.triangles.empty());

    // Now the sum is exactly 350, which is still allowed and leaves 10 degrees for the closing
    // corner.
    in.Winkel[3] = "150";
    const kw::PreviewResult limit = kw::makePreview(in);
    EXPECT_TRUE(limit.hasPicture) << limit.message;
}

TEST(PreviewModel, BranchEndsPointOutwardInBranchOrder) {
    kw::CrossingInputs in = startUp();
    // Branches are switched on by number, so this makes a crossing of four. Three angles are
    // entered and the fourth is what remains of 360: 90 + 100 + 80 = 270 leaves 90.
    in.enabled[4] = true;
    in.enabled[5] = false;
    in.Winkel[2] = "90";
    in.Winkel[3] = "100";
    in.Winkel[4] = "80"; // closing angle 90
    const kw::PreviewResult r = kw::makePreview(in);
    ASSERT_TRUE(r.hasPicture);
    ASSERT_EQ(r.ends.size(), 4u);
    // Running sums of the entered angles: 0, 90, 90 + 100 = 190, 190 + 80 = 270.
    const double directions[] = {0, 90, 190, 270}; // counter-clockwise from -z
    for (std::size_t i = 0; i < 4; ++i) {
        const auto &e = r.ends[i];
        EXPECT_EQ(e.branch, static_cast<int>(i) + 1);
        EXPECT_NEAR(std::hypot(e.dirX, e.dirZ), 1.0, 1e-12);
        // remainder brings the difference into -180 to 180. Without it a direction computed as
        // 359.9999999999 would seem to be almost 360 degrees away from branch 1's 0.
        const double off = std::remainder(groundAngle(e.dirX, e.dirZ) - directions[i], 360.0);
        EXPECT_NEAR(off, 0.0, 1e-9) << "branch " << i + 1;
        // The end lies out along its own direction.
        EXPECT_GT(e.x * e.dirX + e.z * e.dirZ, 3.0);
        // The cross product vanishes when the end lies on the line through the origin along its
        // direction; the dot product above rules out the opposite side.
        EXPECT_NEAR(e.x * e.dirZ - e.z * e.dirX, 0.0, 1e-9);
    }
}

TEST(PreviewModel, OutlineIsTheRoadEdgeAndTheSubdivisionLineLiesInside) {
    kw::CrossingInputs in = startUp();
    const kw::PreviewResult plain = kw::makePreview(in);
    ASSERT_TRUE(plain.hasPicture);
    EXPECT_TRUE(plain.subdivisionLine.empty());
    // Fewer than three points would enclose no area, and the comparisons below would mean nothing.
    ASSERT_GE(plain.outline.size(), 3u);

    in.SubDiv = true;
    in.SubBreite = "1";
    const kw::PreviewResult sub = kw::makePreview(in);
    ASSERT_TRUE(sub.hasPicture);
    // The subdivision line has one point for each point of the outline.
    ASSERT_EQ(sub.subdivisionLine.size(), sub.outline.size());
    // The road edge does not move with the subdivision; the subdivision line runs 1 m inside.
    EXPECT_NEAR(polygonArea(sub.outline), polygonArea(plain.outline), 1e-9);
    // The margin of 10 m² keeps a line that merely coincides with the edge, apart from rounding,
    // from passing.
    EXPECT_LT(polygonArea(sub.subdivisionLine), polygonArea(sub.outline) - 10.0);
    // Branch 1 ends at x = ±3.5 on the edge and ±2.5 on the subdivision line.
    auto maxX = [](const std::vector<kw::PreviewPoint> &p) {
        // Only points near branch 1's end count, that is, far enough towards -z and within 4 m of
        // the axis. If none qualifies, -1e9 is returned and the comparison fails.
        double m = -1e9;
        for (const auto &q : p)
            if (std::fabs(q.x) < 4 && q.z < -3.7) m = std::max(m, q.x);
        return m;
    };
    // Half of the 7 m road is 3.5; the 1 m strip moves the line in to 2.5.
    EXPECT_NEAR(maxX(sub.outline), 3.5, 1e-9);
    EXPECT_NEAR(maxX(sub.subdivisionLine), 2.5, 1e-9);
}

// Inputs that turn part of the crossing over, and the notes the preview gives for them: the
// road's note names the likely cause in the words of the verge's note.
struct CauseCase {
    const char *name;
    // Works on the start-up inputs in place. The reference matters because some cases assign a
    // whole new set of inputs to it.
    std::function<void(kw::CrossingInputs &)> change;
    std::vector<std::string> notes; // all of them, in order
};
void PrintTo(const CauseCase &c, std::ostream *os) {
    *os << c.name;
}
class RoadCause : public ::testing::TestWithParam<CauseCase> {};

TEST_P(RoadCause, NotesNameTheCauseInTheWordsOfTheVergeNote) {
    kw::CrossingInputs in = startUp();
    GetParam().change(in);
    const kw::PreviewResult r = kw::makePreview(in);
    ASSERT_TRUE(r.hasPicture) << r.message;
    // Compares the entire list, so a missing, additional or reordered note fails as well as a
    // wrong wording.
    EXPECT_EQ(r.notes, GetParam().notes);
    // Every road note stands for down-facing triangles of its branch, and only those.
    int branchesNoted = 0;
    // The per-branch counts are indexed by branch number from 1. A comparison adds 1 for a branch
    // with down-facing triangles, however many it has.
    for (int i = 1; i <= r.nAbzweige; ++i)
        branchesNoted += r.downFacingPerBranch[static_cast<std::size_t>(i)] > 0;
    // Picks out the road's notes by their opening, because notes about verge segments stand in the
    // same list.
    EXPECT_EQ(branchesNoted, std::count_if(r.notes.begin(), r.notes.end(), [](const std::string &n) {
                  return n.rfind("Fahrbahn an Abzweig ", 0) == 0;
              }));
}

namespace {
const std::string kStrip = "der Randstreifen ist breiter als die halbe Fahrbahn";
// This corner's angle and radius are entries 2 of Winkel and Radius: entry k + 1 belongs to corner
// k.
const std::string kCorner1 = "Ecke 1 (zwischen Abzweig 1 und 2)";
// The count comes in with its noun because German needs "1 Dreieck" but "3 Dreiecke".
std::string roadNote(int branch, const std::string &triangles, const std::string &cause) {
    return "Fahrbahn an Abzweig " + std::to_string(branch) + " zeigt nach unten (" + triangles +
           "): " + cause;
}
} // namespace

// A strip or a road width concerns all three branches, while a bad angle or radius at corner 1 is
// noted at the two branches beside it. Segments are numbered from 1 in the order entered, and one
// of width 0 gets a note of its own without any triangle facing down.
INSTANTIATE_TEST_SUITE_P(
    Inputs, RoadCause,
    ::testing::Values(CauseCase{"StripWiderThanHalfTheRoad",
                                [](kw::CrossingInputs &in) {
                                    in.SubDiv = true;
                                    // Half the road is 3.5 m, so strips of 4 m from both sides
                                    // overlap in the middle.
                                    in.SubBreite = "4";
                                },
                                {roadNote(1, "3 Dreiecke", kStrip), roadNote(2, "3 Dreiecke", kStrip),
                                 roadNote(3, "3 Dreiecke", kStrip)}},
                      CauseCase{"StripJustOverHalfTheRoad",
                                [](kw::CrossingInputs &in) {
                                    in.SubDiv = true;
                                    in.SubBreite = "3.6";
                                },
                                {roadNote(1, "1 Dreieck", kStrip), roadNote(2, "1 Dreieck", kStrip),
                                 roadNote(3, "1 Dreieck", kStrip)}},
                      CauseCase{"StripHalfTheRoad",
                                [](kw::CrossingInputs &in) {
                                    in.SubDiv = true;
                                    // Exactly half the width: the two strips meet without
                                    // overlapping, so nothing turns over and no note is given.
                                    in.SubBreite = "3.5";
                                },
                                {}},
                      CauseCase{"NegativeAngle",
                                [](kw::CrossingInputs &in) { in.Winkel[2] = "-30"; },
                                {roadNote(1, "7 Dreiecke", "der Winkel an " + kCorner1 + " ist negativ"),
                                 roadNote(2, "7 Dreiecke", "der Winkel an " + kCorner1 + " ist negativ")}},
                      CauseCase{"NegativeRadius",
                                [](kw::CrossingInputs &in) { in.Radius[2] = "-3"; },
                                {roadNote(1, "3 Dreiecke", "der Radius an " + kCorner1 + " ist negativ"),
                                 roadNote(2, "3 Dreiecke", "der Radius an " + kCorner1 + " ist negativ")}},
                      CauseCase{"NegativeWidth",
                                [](kw::CrossingInputs &in) { in.Breite = "-7"; },
                                {roadNote(1, "6 Dreiecke", "die Fahrbahnbreite ist negativ"),
                                 roadNote(2, "6 Dreiecke", "die Fahrbahnbreite ist negativ"),
                                 roadNote(3, "6 Dreiecke", "die Fahrbahnbreite ist negativ")}},
                      CauseCase{"ZeroWidthSegment",
                                [](kw::CrossingInputs &in) {
                                    in = withVerge(in, {{1, -30, 0.2}, {0, 0, 0.3}, {2, 10, 0.5}});
                                },
                                {"Randsegment 2 hat die Breite 0"}},
                      CauseCase{"NewSegmentsStartAtZero",
                                [](kw::CrossingInputs &in) {
                                    in = withVerge(in, {{0, 0, 0}, {1, 10, 0.5}, {0, 0, 0}});
                                },
                                {"Randsegment 1 hat die Breite 0", "Randsegment 3 hat die Breite 0"}},
                      CauseCase{"ZeroWidthSegmentWithTheVergeOff",
                                [](kw::CrossingInputs &in) {
                                    in = withVerge(in, {{0, 0, 0}});
                                    // The segment of width 0 stays in the inputs, but with the
                                    // verge off it must not be noted.
                                    in.RandEnabled = false;
                                },
                                {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PreviewModel, ClosingAngleIsTheOneThePictureIsLaidOutWith) {
    kw::CrossingInputs in = startUp();
    in.Winkel[2] = "100";
    const kw::PreviewResult r = kw::makePreview(in);
    ASSERT_TRUE(r.hasPicture);
    ASSERT_TRUE(r.closingAngle.has_value());
    // What the entered angles leave of the full circle: 360 - 100 - 120 = 140. Whole degrees like
    // these are exact in a double, so no tolerance is needed.
    EXPECT_EQ(*r.closingAngle, 140.0);
    // Too large an angle sum gives no picture, but the closing angle is still known.
    in.Winkel[3] = "255";
    // The sum is now 100 + 255 = 355, above the limit of 350, and 360 - 355 leaves 5.
    const kw::PreviewResult tooLarge = kw::makePreview(in);
    EXPECT_FALSE(tooLarge.hasPicture);
    ASSERT_TRUE(tooLarge.closingAngle.has_value());
    EXPECT_EQ(*tooLarge.closingAngle, 5.0);
    // An unreadable width has nothing to do with the angles, yet it leaves the closing angle
    // without a value.
    in.Breite = "x";
    EXPECT_FALSE(kw::makePreview(in).closingAngle.has_value());
}

TEST(PreviewModel, AStopRequestedBeforehandGivesAnEmptyResult) {
    std::stop_source stop;
    // Requested before the call, so the outcome does not depend on how fast the computation runs.
    stop.request_stop();
    const kw::PreviewResult r = kw::makePreview(largeCrossing(), stop.get_token());
    EXPECT_FALSE(r.hasPicture);
    // Having neither picture nor message is what tells a stopped run from refused inputs, which
    // always explain themselves in the tests above.
    EXPECT_TRUE(r.message.empty());
    EXPECT_TRUE(r.mesh.vertices.empty());
}
