// Vertices, triangles and subsets of the crossing mesh, checked against the documented
// crossings, plus the counting rules over a table of crossings.
#include "crossing/MeshBuilder.h"
#include "base/Numbers.h"
#include "crossing/GenerationRun.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using Tri = std::array<int, 3>;

// Uses EXPECT_TRUE because ASSERT_TRUE returns without a value and so compiles only in functions
// returning void. If the build refuses the input, the test is marked failed but still gets m back,
// and the checks after it run on whatever m then holds.
kw::CrossingModel model(const kw::CrossingInputs &in) {
    kw::CrossingModel m;
    EXPECT_TRUE(kw::buildCrossingModel(in, m));
    return m;
}

// Comparing texts of four decimals hides rounding noise: -6.5 and -6.4999999999 both give
// "-6.5000", while a shift of a tenth of a millimetre in metres shows up. Values that must agree
// exactly are compared as doubles instead.
std::string f4(double x) {
    return kw::FormatFixed(x, 4);
}

// One documented vertex: index and the values as the file writes them; nullptr = not given.
struct V {
    int index;
    const char *x, *y, *z, *u, *v;
};

// The ASSERT_LT in the loop leaves only this helper, not the test that called it: the remaining
// rows are skipped, and the caller goes on with its next check.
void expectVertices(const kw::Mesh &mesh, const std::vector<V> &rows) {
    for (const V &row : rows) {
        SCOPED_TRACE("vertex " + std::to_string(row.index));
        ASSERT_LT(static_cast<std::size_t>(row.index), mesh.vertices.size());
        const kw::MeshVertex &v = mesh.vertices[static_cast<std::size_t>(row.index)];
        const std::pair<double, const char *> values[] = {
            {v.x, row.x}, {v.y, row.y}, {v.z, row.z}, {v.u, row.u}, {v.v, row.v}};
        for (const auto &[value, text] : values) {
            if (text) {
                EXPECT_EQ(f4(value), text);
            }
        }
        // The normal is compared exactly and for each listed row, verge rows included. A verge
        // sloping at -30 degrees is therefore also expected to point straight up, not at right
        // angles to its own surface.
        EXPECT_EQ(v.nx, 0.0);
        EXPECT_EQ(v.ny, 1.0);
        EXPECT_EQ(v.nz, 0.0);
    }
}

void expectSubset(const kw::Subset &s, int firstVertex, int numVertices, int firstIndex, int numIndices) {
    EXPECT_EQ(s.firstVertex, firstVertex);
    EXPECT_EQ(s.numVertices, numVertices);
    EXPECT_EQ(s.firstIndex, firstIndex);
    EXPECT_EQ(s.numIndices, numIndices);
}

// Copies count triangles beginning at triangle number from. Both are counted in triangles, not in
// indices as in a subset: triangle 36 begins at index 108.
std::vector<Tri> slice(const kw::Mesh &mesh, std::size_t from, std::size_t count) {
    EXPECT_LE(from + count, mesh.triangles.size());
    // The expectation above does not stop the function, so this return keeps the iterators below
    // from running past the end. The empty result then also fails the caller's comparison with a
    // list that is not empty.
    if (from + count > mesh.triangles.size()) return {};
    return {mesh.triangles.begin() + static_cast<std::ptrdiff_t>(from),
            mesh.triangles.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

// The bound to is the first rim vertex of the last triangle, so fan(1, 9) has nine triangles and
// reaches vertex 10. With to below from the fan is empty.
std::vector<Tri> fan(int from, int to) { // (0, b, b+1) for b = from .. to
    std::vector<Tri> t;
    for (int b = from; b <= to; ++b)
        t.push_back({0, b, b + 1});
    return t;
}

// --- Road surface ---------------------------------------------------------------------------

TEST(RoadVertices, FourBranchesOfNinetyDegrees) {
    const kw::CrossingModel m = model(kwtest::fourBranches90());
    const kw::Mesh &mesh = m.mesh;
    // The centre counts once and each of the four corners gives 9 points: 1 + 4 * 9 = 37. A
    // corner's 9 come from two half arcs of 3 + 2 points that share the arc midpoint, 2 * 5 - 1.
    EXPECT_EQ(m.layout.nFahrbahnPunkte, 37);
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(m.layout.nBogen[k], 3);
        EXPECT_EQ(m.layout.eckPunkte[k], 9);
    }
    // Four more than the 37 road points, since the arc midpoint between two branches is stored
    // twice, once for each branch. Each branch has 10 vertices of its own: 1 + 4 * 10 = 41.
    EXPECT_EQ(mesh.vertexCount, 41);
    EXPECT_EQ(mesh.vertices.size(), 41u);
    EXPECT_EQ(f4(mesh.centreU), "0.5000");
    // The right edge runs outward from the arc midpoint (1) to the branch end (5), the left edge
    // back inward (6 to 10). The arc has radius 3 around (6.5, -6.5), in steps of 11.25 degrees:
    // vertex 4 has x = 6.5 - 3 cos 11.25 = 3.5576. On this branch v is -z / 20, so 6.5 gives
    // 0.3250.
    expectVertices(mesh, {
                             {1, "4.3787", "0.0000", "-4.3787", "0.0000", "0.2189"},
                             {2, "4.0056", "0.0000", "-4.8333", "0.0000", nullptr},
                             {3, "3.7284", "0.0000", "-5.3519", "0.0000", nullptr},
                             {4, "3.5576", "0.0000", "-5.9147", "0.0000", nullptr},
                             {5, "3.5000", "0.0000", "-6.5000", "0.0000", "0.3250"},
                             {6, "-3.5000", "0.0000", "-6.5000", "1.0000", "0.3250"},
                             {7, "-3.5576", "0.0000", "-5.9147", "1.0000", nullptr},
                             {8, "-3.7284", "0.0000", "-5.3519", "1.0000", nullptr},
                             {9, "-4.0056", "0.0000", "-4.8333", "1.0000", nullptr},
                             {10, "-4.3787", "0.0000", "-4.3787", "1.0000", "0.2189"},
                             // Branch 2 starts at the shared arc midpoint, with the other u.
                             {11, "-4.3787", "0.0000", "-4.3787", "0.0000", "0.2189"},
                         });
    ASSERT_EQ(mesh.ends.size(), 4u);
    // The list of ends counts from 0, so entry 1 is branch 2, which runs along -x. Its ry of 270
    // is the branch's 90 degrees plus 180: a turn by 270 about y takes +z to -x, the way out of
    // the crossing.
    const kw::BranchEnd &e2 = mesh.ends[1];
    EXPECT_EQ(f4(e2.tx) + " " + f4(e2.ty) + " " + f4(e2.tz), "-6.5000 0.0000 0.0000");
    EXPECT_EQ(f4(e2.rx) + " " + f4(e2.ry) + " " + f4(e2.rz), "0.0000 270.0000 0.0000");
}

TEST(RoadVertices, FourBranchesWithWidthSubdivision) {
    kw::CrossingInputs in = kwtest::fourBranches90();
    // Has to be built before withSubdivision changes in. It supplies the undivided outline against
    // which the edge row is checked further down.
    const kw::CrossingModel plain = model(in);
    kwtest::withSubdivision(in);
    const kw::CrossingModel m = model(in);
    const kw::Mesh &mesh = m.mesh;
    // Each branch now has two rows of 10 while the centre stays single: 1 + 4 * 20 = 81.
    EXPECT_EQ(mesh.vertexCount, 81);
    EXPECT_EQ(mesh.vertices.size(), 81u);
    // The outline row moves 1 m inward, from 3.5 to 2.5 at the branch end. On the arc that means
    // radius 4 around the same centre: 6.5 - 4 sin 45 = 3.6716. The edge row follows with the same
    // order of points, so vertex b has its partner at b + 10.
    expectVertices(mesh, {
                             {1, "3.6716", "0.0000", "-3.6716", "0.2000", "0.1836"},
                             {5, "2.5000", "0.0000", "-6.5000", "0.2000", "0.3250"},
                             {6, "-2.5000", "0.0000", "-6.5000", "0.8000", "0.3250"},
                             {11, "4.3787", "0.0000", "-4.3787", "0.0000", "0.1836"},
                             {15, "3.5000", "0.0000", "-6.5000", "0.0000", "0.3250"},
                             {16, "-3.5000", "0.0000", "-6.5000", "1.0000", "0.3250"},
                             {20, "-4.3787", "0.0000", "-4.3787", "1.0000", "0.1836"},
                         });
    // The edge row lies on the road edge: where the outline lies without subdivision. Its v
    // is the outline partner's, not recomputed from its own position.
    for (int b = 1; b <= 10; ++b) {
        SCOPED_TRACE("edge row vertex " + std::to_string(10 + b));
        const kw::MeshVertex &edge = mesh.vertices[static_cast<std::size_t>(10 + b)];
        const kw::MeshVertex &onEdge = plain.mesh.vertices[static_cast<std::size_t>(b)];
        const kw::MeshVertex &partner = mesh.vertices[static_cast<std::size_t>(b)];
        EXPECT_EQ(f4(edge.x), f4(onEdge.x));
        EXPECT_EQ(f4(edge.z), f4(onEdge.z));
        // Compared as doubles, because v is to be the partner's very value. From its own position,
        // edge vertex 11 would get 4.3787 / 20 = 0.2189 instead of 0.1836.
        EXPECT_EQ(edge.v, partner.v);
        // Vertices 1 to 5 of the row are the right edge with u = 0, 6 to 10 the left edge with u =
        // 1.
        EXPECT_EQ(edge.u, b <= 5 ? 0.0 : 1.0);
    }
    // Branch 2 follows after both rows of branch 1.
    expectVertices(mesh, {{21, "-3.6716", "0.0000", "-3.6716", "0.2000", "0.1836"}});
}

TEST(RoadVertices, StraightCornerOf180And90) {
    const kw::CrossingModel m = model(kwtest::threeBranches("180", "90"));
    const kw::Mesh &mesh = m.mesh;
    EXPECT_EQ(m.layout.idxGerade, 1);
    // An exact zero, not a rounded one. In doubles the tangent of 90 degrees is huge but finite,
    // so a distance got by dividing by it would leave a tiny remainder and fail here.
    EXPECT_EQ(m.layout.zAbstand[1], 0.0);
    EXPECT_EQ(m.layout.nBogen[1], 0);
    // The centre, 7 vertices each for branches 1 and 2, and 10 for branch 3, which has an ordinary
    // corner on both sides: 1 + 7 + 7 + 10 = 25.
    EXPECT_EQ(mesh.vertexCount, 25);
    EXPECT_EQ(mesh.vertices.size(), 25u);
    // r(1) = 5, l(1) = 2: branch 1 is vertices 1..7; branch 2 (r 2, l 5) is 8..14.
    expectVertices(mesh, {
                             {6, "-3.5000", "0.0000", "-6.5000", "1.0000", "0.3250"},
                             {7, "-3.5000", "0.0000", "0.0000", "1.0000", "0.0000"},
                             {8, "-3.5000", "0.0000", "0.0000", "0.0000", "0.0000"},
                             {9, "-3.5000", "0.0000", "6.5000", "0.0000", "0.3250"},
                         });
}

TEST(RoadVertices, ReflexCornerBulgesBehindTheCentre) {
    const kw::CrossingModel m = model(kwtest::threeBranches("60", "60"));
    const kw::Mesh &mesh = m.mesh;
    EXPECT_EQ(mesh.vertexCount, 33);
    EXPECT_EQ(mesh.vertices.size(), 33u);
    // Two angles of 60 leave 240 degrees for corner 3, on the right of branch 1. Vertices 1 to 3
    // lie on a circle of radius 6.5 around (-3, -1.7321), 15 degrees apart, and reach z = 1.5179
    // behind the centre, where v turns negative. Vertex 4 extends the edge to the distance of the
    // 60 degree corner on the left: 6.5 / tan 30 = 11.2583.
    expectVertices(mesh, {
                             {1, "2.6292", "0.0000", "1.5179", "0.0000", "-0.0759"},
                             {2, "3.2785", "0.0000", "-0.0497", "0.0000", "0.0025"},
                             {3, "3.5000", "0.0000", "-1.7321", "0.0000", "0.0866"},
                             {4, "3.5000", "0.0000", "-11.2583", "0.0000", "0.5629"},
                         });
}

TEST(RoadVertices, ExactMultipleGivesTwoPointsPerHalfArc) {
    // Corner 1 of 150 degrees at a step of 15: nBogen 0, so branch 1's left edge is the
    // tangent point and the arc midpoint only.
    const kw::CrossingModel m = model(kwtest::threeBranches("150", "100"));
    ASSERT_EQ(m.layout.nBogen[1], 0);
    const kw::CrossingLayout &lay = m.layout;
    // The right edge of branch 1 belongs to the last corner, 3, and its left edge to corner 1. The
    // letters run crosswise: extraAbstandL adds the extension point to the right edge,
    // extraAbstandR to the left. Each edge has nBogen + 2 arc points, and one more when it is
    // extended.
    const int r1 = lay.nBogen[3] + 2 + (lay.extraAbstandL[1] > 0);
    const int l1 = 2 + (lay.extraAbstandR[1] > 0);
    // The fan of branch 1 has k(1) - 1 triangles.
    EXPECT_EQ(slice(m.mesh, 0, static_cast<std::size_t>(r1 + l1 - 1)), fan(1, r1 + l1 - 1));
    // Branch 1 ends at vertex r1 + l1, and the next triangle starts at the vertex after it. The
    // triangle between the two is left out because both vertices lie at the same place and it
    // would have no area.
    EXPECT_EQ(m.mesh.triangles[static_cast<std::size_t>(r1 + l1 - 1)], (Tri{0, r1 + l1 + 1, r1 + l1 + 2}));
    // The left edge: extension point, tangent point, arc midpoint, which branch 2 repeats.
    EXPECT_EQ(l1, 3);
    // Reads the last vertex of branch 1 and the first of branch 2. Both are found by index alone,
    // so r1 and l1 must count the extension points correctly.
    const kw::MeshVertex &mid = m.mesh.vertices[static_cast<std::size_t>(r1 + l1)];
    const kw::MeshVertex &again = m.mesh.vertices[static_cast<std::size_t>(r1 + l1 + 1)];
    EXPECT_EQ(f4(mid.x) + " " + f4(mid.z), f4(again.x) + " " + f4(again.z));
    // Corner 1 reaches (3 + 3.5) / tan 75 = 1.7417 out along the branch.
    EXPECT_EQ(f4(m.layout.zAbstand[1]), "1.7417");
    EXPECT_EQ(f4(mid.z), f4(3 * std::sin(15 * kw::piValue() / 180) - m.layout.zAbstand[1]));
}

TEST(RoadVertices, RadiusZeroPutsTheArcPointsOnTheCorner) {
    kw::CrossingInputs in = kwtest::fourBranches90();
    // The radius is indexed one ahead of its corner: entry 2 belongs to corner 1, between branches
    // 1 and 2.
    in.Radius[2] = "0"; // corner 1: zAbstand 3.5 against 6.5 of corner 4
    const kw::CrossingModel m = model(in);
    // A radius of 0 does not drop any arc points. The corner keeps its 3 + 2, so the counts are
    // those of a rounded corner and only the places coincide.
    ASSERT_EQ(m.layout.nBogen[1], 3);
    // Branch 1: right edge 1..5 (corner 4), the left edge's extension 6, then the five arc
    // points of corner 1, all on the corner of the two straight edges.
    expectVertices(m.mesh, {{5, "3.5000", "0.0000", "-6.5000", "0.0000", "0.3250"},
                            {6, "-3.5000", "0.0000", "-6.5000", "1.0000", "0.3250"}});
    for (int idx = 7; idx <= 11; ++idx)
        expectVertices(m.mesh, {{idx, "-3.5000", "0.0000", "-3.5000", "1.0000", "0.1750"}});
}

// --- Verge strips -------------------------------------------------------------------------

TEST(VergeVertices, FourBranchesWithOneSegment) {
    kw::CrossingInputs in = kwtest::fourBranches90();
    kwtest::withVerge(in, {{1, -30, 0.2}});
    const kw::CrossingModel m = model(in);
    const kw::Mesh &mesh = m.mesh;
    // A segment gives length, slope in degrees and u at its outer edge. Length 1 at -30 degrees
    // goes cos 30 = 0.8660 outward and sin 30 = 0.5 down.
    EXPECT_EQ(f4(m.layout.randBreite[1]), "0.8660");
    EXPECT_EQ(f4(m.layout.randHoehe[1]), "-0.5000");
    // The verge follows the 41 road vertices and shares none of them, as its texture coordinates
    // differ. Each of the four corners has two rows of 9: 4 * 2 * 9 = 72.
    EXPECT_EQ(mesh.vertexCount, 41 + 72);
    EXPECT_EQ(mesh.vertices.size(), 113u);
    // Along a row, v is the length walked on the road edge divided by 20: the quarter circle of
    // radius 3 is 4.7124 long, which gives 0.2356 at its end and 0.1178 half way. It starts at 0
    // again for each corner, and the outer row takes over the v of the base row.
    expectVertices(mesh, {
                             {41, "-3.5000", "0.0000", "-6.5000", "0.0000", "0.0000"},
                             {45, "-4.3787", "0.0000", "-4.3787", "0.0000", "0.1178"},
                             {49, "-6.5000", "0.0000", "-3.5000", "0.0000", "0.2356"},
                             {50, "-4.3660", "-0.5000", "-6.5000", "0.2000", "0.0000"},
                             {54, nullptr, "-0.5000", nullptr, "0.2000", "0.1178"},
                             {58, "-6.5000", "-0.5000", "-4.3660", "0.2000", "0.2356"},
                             {59, "-6.5000", "0.0000", "3.5000", "0.0000", "0.0000"},
                         });
}

TEST(VergeVertices, SecondSegmentBuildsOnTheFirst) {
    kw::CrossingInputs in = kwtest::fourBranches90();
    kwtest::withVerge(in, {{1, -30, 0.2}, {2, 10, 0.5}});
    const kw::CrossingModel m = model(in);
    const kw::Mesh &mesh = m.mesh;
    EXPECT_EQ(mesh.vertexCount, 41 + 36 * 3);
    EXPECT_EQ(mesh.vertices.size(), static_cast<std::size_t>(mesh.vertexCount));
    // Offsets add up from row to row: x = -3.5 - 0.8660 - 2 cos 10 = -6.3356 and y = -0.5 + 2 sin
    // 10 = -0.1527. The u of 0.5 is taken as given and not added to the 0.2 before it. With three
    // rows to a corner, corner 2 begins at 41 + 27 = 68.
    expectVertices(mesh, {
                             {50, "-4.3660", "-0.5000", "-6.5000", "0.2000", "0.0000"},
                             {59, "-6.3356", "-0.1527", "-6.5000", "0.5000", "0.0000"},
                             {68, "-6.5000", "0.0000", "3.5000", "0.0000", "0.0000"},
                         });
}

TEST(VergeVertices, StraightCornerRowsHaveThreePoints) {
    kw::CrossingInputs in = kwtest::threeBranches("180", "90");
    kwtest::withVerge(in, {{1, -30, 0.2}});
    const kw::CrossingModel m = model(in);
    // A straight corner has no arc, only the two branch ends and the shared point between them.
    // Its edge is 13 long, so v ends at 13 / 20 = 0.65.
    EXPECT_EQ(m.layout.eckPunkte[1], 3);
    expectVertices(m.mesh, {
                               {25, "-3.5000", "0.0000", "-6.5000", "0.0000", "0.0000"},
                               {26, "-3.5000", "0.0000", "0.0000", "0.0000", "0.3250"},
                               {27, "-3.5000", "0.0000", "6.5000", "0.0000", "0.6500"},
                               {28, "-4.3660", "-0.5000", "-6.5000", "0.2000", "0.0000"},
                               {29, "-4.3660", "-0.5000", "0.0000", "0.2000", "0.3250"},
                               {30, "-4.3660", "-0.5000", "6.5000", "0.2000", "0.6500"},
                           });
}

TEST(VergeVertices, PositiveSlopesLiftTheVergeAndAccumulate) {
    kw::CrossingInputs in = kwtest::fourBranches90();
    kwtest::withVerge(in, {{2, 30, 0.3}, {2, 30, 0.6}});
    const kw::CrossingModel m = model(in);
    // Corner 1, m = 9: base row 41..49, row 1 50..58, row 2 59..67.
    EXPECT_EQ(f4(m.mesh.vertices[50].y), "1.0000");
    // Two segments of length 2 at 30 degrees climb 2 sin 30 = 1 each, so the second row stands at
    // 2 and sets the top of the bounds.
    EXPECT_EQ(f4(m.mesh.vertices[59].y), "2.0000");
    EXPECT_EQ(f4(m.mesh.vertices[59].x), "-6.9641"); // -3.5 - 2 * 2 cos 30
    EXPECT_EQ(f4(m.mesh.bounds.maxY), "2.0000");
}

// --- Triangles and subsets ----------------------------------------------------------------

TEST(Triangles, FourBranchesNoSubdivisionNoVerge) {
    const kw::Mesh mesh = model(kwtest::fourBranches90()).mesh;
    ASSERT_EQ(mesh.triangles.size(), 36u);
    EXPECT_EQ(slice(mesh, 0, 9), fan(1, 9));
    // The fan of branch 1 ends with (0, 9, 10). (0, 10, 11) is missing because 10 and 11 are the
    // same arc midpoint.
    EXPECT_EQ(mesh.triangles[9], (Tri{0, 11, 12}));
    EXPECT_EQ(mesh.triangles.back(), (Tri{0, 39, 40}));
    ASSERT_EQ(mesh.subsets.size(), 1u);
    // Subset indices count three to a triangle: 36 * 3 = 108.
    expectSubset(mesh.subsets[0], 0, 41, 0, 108);
}

TEST(Triangles, FourBranchesWithSubdivision) {
    kw::CrossingInputs in = kwtest::fourBranches90();
    kwtest::withSubdivision(in);
    const kw::Mesh mesh = model(in).mesh;
    // 36 fan triangles plus 16 strip triangles for each of the four branches. A branch has 9 gaps
    // between its 10 outline points, but the one from 5 to 6 crosses the road at the branch end
    // and gets no strip, which leaves 8 quads of two triangles.
    ASSERT_EQ(mesh.triangles.size(), 100u);
    const std::vector<Tri> branch1Strips = {
        {2, 1, 11}, {2, 11, 12}, {3, 2, 12}, {3, 12, 13}, {4, 3, 13}, {4, 13, 14}, {5, 4, 14},  {5, 14, 15},
        {7, 6, 16}, {7, 16, 17}, {8, 7, 17}, {8, 17, 18}, {9, 8, 18}, {9, 18, 19}, {10, 9, 19}, {10, 19, 20}};
    EXPECT_EQ(slice(mesh, 0, 9), fan(1, 9));
    EXPECT_EQ(slice(mesh, 9, 16), branch1Strips);
    // Fan and strips are written branch by branch, so branch 2 starts after 9 + 16 triangles and
    // not after all the fans.
    EXPECT_EQ(mesh.triangles[25], (Tri{0, 21, 22}));
    ASSERT_EQ(mesh.subsets.size(), 1u);
    expectSubset(mesh.subsets[0], 0, 81, 0, 300);
}

TEST(Triangles, FourBranchesWithOneVergeSegment) {
    kw::CrossingInputs in = kwtest::fourBranches90();
    kwtest::withVerge(in, {{1, -30, 0.2}});
    const kw::Mesh mesh = model(in).mesh;
    ASSERT_EQ(mesh.triangles.size(), 100u);
    // The first quad joins points 1 and 2 of the base row (41, 42) to those of the outer row (50,
    // 51), split along the diagonal from 42 to 50.
    EXPECT_EQ(slice(mesh, 36, 2), (std::vector<Tri>{{42, 41, 50}, {50, 51, 42}}));
    // Corner 4 has its base row at 95 to 103 and its outer row at 104 to 112, so the last quad
    // closes on the last vertex of the mesh.
    EXPECT_EQ(mesh.triangles.back(), (Tri{111, 112, 103}));
    ASSERT_EQ(mesh.subsets.size(), 2u);
    expectSubset(mesh.subsets[0], 0, 41, 0, 108);
    expectSubset(mesh.subsets[1], 41, 72, 108, 192);
}

TEST(Triangles, FourBranchesWithSubdivisionAndOneVergeSegment) {
    kw::CrossingInputs in = kwtest::fourBranches90();
    kwtest::withSubdivision(in);
    kwtest::withVerge(in, {{1, -30, 0.2}});
    const kw::Mesh mesh = model(in).mesh;
    ASSERT_EQ(mesh.triangles.size(), 164u);
    // The same quad as without subdivision, with its indices shifted by the 40 edge row vertices:
    // 41 becomes 81. Its triangles begin at 100, after all the fans and strips.
    EXPECT_EQ(slice(mesh, 100, 2), (std::vector<Tri>{{82, 81, 90}, {90, 91, 82}}));
    ASSERT_EQ(mesh.subsets.size(), 2u);
    expectSubset(mesh.subsets[0], 0, 81, 0, 300);
    expectSubset(mesh.subsets[1], 81, 72, 300, 192);
}

TEST(Triangles, FourBranchesWithTwoVergeSegments) {
    kw::CrossingInputs in = kwtest::fourBranches90();
    kwtest::withVerge(in, {{1, -30, 0.2}, {2, 10, 0.5}});
    const kw::Mesh mesh = model(in).mesh;
    ASSERT_EQ(mesh.triangles.size(), 164u);
    ASSERT_EQ(mesh.subsets.size(), 2u);
    expectSubset(mesh.subsets[0], 0, 41, 0, 108);
    expectSubset(mesh.subsets[1], 41, 108, 108, 384);
    // Segment 2 of corner 1 joins row 1 (50..58) to row 2 (59..67).
    EXPECT_EQ(slice(mesh, 36 + 16, 2), (std::vector<Tri>{{51, 50, 59}, {59, 60, 51}}));
}

TEST(Triangles, StraightCornerFansAndVerge) {
    const kw::Mesh plain = model(kwtest::threeBranches("180", "90")).mesh;
    // Branches 1 and 2 have 7 vertices each and so 6 triangles, branch 3 has 10 and so 9. The gaps
    // from 7 to 8 and from 14 to 15 are the repeated points between branches.
    std::vector<Tri> expected = fan(1, 6);
    for (const Tri &t : fan(8, 13))
        expected.push_back(t);
    for (const Tri &t : fan(15, 23))
        expected.push_back(t);
    EXPECT_EQ(plain.triangles, expected);
    ASSERT_EQ(plain.subsets.size(), 1u);
    expectSubset(plain.subsets[0], 0, 25, 0, 63);

    kw::CrossingInputs in = kwtest::threeBranches("180", "90");
    kwtest::withVerge(in, {{1, -30, 0.2}});
    const kw::Mesh verge = model(in).mesh;
    // The three points of the straight corner give two quads. They start at triangle 21, straight
    // after the road's 6 + 6 + 9.
    EXPECT_EQ(slice(verge, 21, 4),
              (std::vector<Tri>{{26, 25, 28}, {28, 29, 26}, {27, 26, 29}, {29, 30, 27}}));
}

// --- Counting rules over many crossings ---------------------------------------------------

struct CountCase {
    const char *name;
    kw::CrossingInputs in;
};

// Has to stand in the namespace of CountCase, where GoogleTest finds it by argument-dependent
// lookup. Without it a failing case would be printed as the raw bytes of the struct instead of by
// name.
void PrintTo(const CountCase &c, std::ostream *os) {
    *os << c.name;
}

class MeshCounts : public ::testing::TestWithParam<CountCase> {};

TEST_P(MeshCounts, AgreeWithTheLayoutAndStayInRange) {
    const kw::CrossingModel m = model(GetParam().in);
    const kw::CrossingLayout &lay = m.layout;
    const kw::CrossingParameters &p = m.params;
    const kw::Mesh &mesh = m.mesh;
    const int n = lay.nAbzweige;
    const int nFP = lay.nFahrbahnPunkte;
    // Segments may be set while the verge is switched off, so their number counts only together
    // with RandEnabled.
    const int nSeg = p.RandEnabled ? p.nSegments : 0;

    int eck = 1;
    for (int k = 1; k <= n; ++k)
        eck += lay.eckPunkte[k];
    EXPECT_EQ(eck, nFP);

    // The corners hold nFP - 1 points, each branch repeats one, and the centre comes on top: nFP +
    // n. Subdivision doubles everything except the centre, hence the -1. With nFP = 37 and n = 4
    // that is 41 or 81.
    const int road = p.SubDiv ? 2 * (nFP + n) - 1 : nFP + n;
    EXPECT_EQ(mesh.vertexCount, road + (p.RandEnabled ? (nFP - 1) * (nSeg + 1) : 0));
    EXPECT_EQ(mesh.vertices.size(), static_cast<std::size_t>(mesh.vertexCount));

    // A branch with k outline points has k - 2 strips, and summed over the branches that is nFP -
    // 1 - n. The corners' quads per segment, one fewer than their points, come to the same sum.
    // Four branches with subdivision and three segments: 36 + 2 * 32 + 2 * 32 * 3 = 292 triangles.
    const int nStreifen = p.SubDiv ? nFP - 1 - n : 0;
    const int triangles = (nFP - 1) + 2 * nStreifen + 2 * (nFP - 1 - n) * nSeg;
    EXPECT_EQ(mesh.triangles.size(), static_cast<std::size_t>(triangles));
    for (const Tri &t : mesh.triangles)
        for (int idx : t) {
            // ASSERT leaves the test at the first bad index, so a mesh with a wrong offset does
            // not report thousands of failures.
            ASSERT_GE(idx, 0);
            ASSERT_LT(idx, mesh.vertexCount);
        }

    ASSERT_EQ(mesh.subsets.size(), p.RandEnabled ? 2u : 1u);
    expectSubset(mesh.subsets[0], 0, road, 0, 3 * (nFP - 1) + 6 * nStreifen);
    if (p.RandEnabled)
        expectSubset(mesh.subsets[1], road, (nFP - 1) * (nSeg + 1), 3 * (nFP - 1) + 6 * nStreifen,
                     6 * (nFP - 1 - n) * nSeg);
    EXPECT_EQ(mesh.ends.size(), static_cast<std::size_t>(n));

    // The bounds are exactly the extremes of the vertices and always contain the origin.
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    for (const kw::MeshVertex &v : mesh.vertices) {
        const double c[3] = {v.x, v.y, v.z};
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], c[a]);
            hi[a] = std::max(hi[a], c[a]);
        }
    }
    // Exact comparison is right here: a minimum or maximum is one of the values itself, so no
    // rounding comes in.
    EXPECT_EQ(mesh.bounds.minX, lo[0]);
    EXPECT_EQ(mesh.bounds.maxX, hi[0]);
    EXPECT_EQ(mesh.bounds.minY, lo[1]);
    EXPECT_EQ(mesh.bounds.maxY, hi[1]);
    EXPECT_EQ(mesh.bounds.minZ, lo[2]);
    EXPECT_EQ(mesh.bounds.maxZ, hi[2]);
}

// The parts the builder hands out tile the mesh in its order, and every triangle of a part
// uses only that part's vertices: a change of the order that the parts do not follow fails
// here instead of silently in the preview.
TEST_P(MeshCounts, PartsTileTheMeshAndOwnTheirTriangles) {
    const kw::CrossingModel m = model(GetParam().in);
    const kw::CrossingLayout &lay = m.layout;
    const kw::CrossingParameters &p = m.params;
    const kw::Mesh &mesh = m.mesh;
    const int n = lay.nAbzweige;

    ASSERT_EQ(mesh.road.size(), static_cast<std::size_t>(n));
    ASSERT_EQ(mesh.verge.size(), p.RandEnabled ? static_cast<std::size_t>(n) : 0u);
    // Both counters point at the first vertex and triangle not yet claimed by a part. Each part
    // must start exactly there and then moves them on, so gaps and overlaps both fail.
    int nextVertex = 1, nextTriangle = 0; // vertex 0 is the centre
    // Takes the vertex rule as a callable, since fans, strips and verge bands each allow different
    // vertices.
    auto owns = [&mesh](int t, auto &&vertexOk) {
        for (int idx : mesh.triangles[static_cast<std::size_t>(t)])
            if (!vertexOk(idx)) return false;
        return true;
    };
    for (int i = 1; i <= n; ++i) {
        const kw::RoadPart &part = mesh.road[static_cast<std::size_t>(i - 1)];
        SCOPED_TRACE("branch " + std::to_string(i));
        EXPECT_EQ(part.branch, i);
        EXPECT_EQ(part.outline.first, nextVertex);
        EXPECT_EQ(part.edgeRow.first, part.outline.end());
        // Without subdivision the edge row is expected to be empty yet still to start at the end
        // of the outline, so its end can carry the counter on in both cases.
        EXPECT_EQ(part.edgeRow.count, p.SubDiv ? part.outline.count : 0);
        // Both edges of a branch must have points, so the split between right and left lies
        // strictly inside the outline.
        EXPECT_GT(part.rightCount, 0);
        EXPECT_LT(part.rightCount, part.outline.count);
        nextVertex = part.edgeRow.end();
        EXPECT_EQ(part.fan.first, nextTriangle);
        EXPECT_EQ(part.fan.count, part.outline.count - 1);
        EXPECT_EQ(part.strip.first, part.fan.end());
        EXPECT_EQ(part.strip.count, p.SubDiv ? 2 * (part.outline.count - 2) : 0);
        nextTriangle = part.strip.end();
        for (int t = part.fan.first; t < part.fan.end(); ++t)
            EXPECT_TRUE(owns(t, [&](int v) { return v == 0 || part.outline.contains(v); })) << "fan " << t;
        for (int t = part.strip.first; t < part.strip.end(); ++t)
            EXPECT_TRUE(owns(t, [&](int v) { return part.outline.contains(v) || part.edgeRow.contains(v); }))
                << "strip " << t;
    }
    // Holds without a correction because the count began at 1, after the centre, which belongs to
    // the first subset but to no part.
    EXPECT_EQ(nextVertex, mesh.subsets[0].numVertices);
    EXPECT_EQ(3 * nextTriangle, mesh.subsets[0].numIndices);

    for (int c = 1; c <= static_cast<int>(mesh.verge.size()); ++c) {
        const kw::VergePart &part = mesh.verge[static_cast<std::size_t>(c - 1)];
        SCOPED_TRACE("corner " + std::to_string(c));
        EXPECT_EQ(part.corner, c);
        EXPECT_EQ(part.rowLength, lay.eckPunkte[c]);
        EXPECT_EQ(part.segments, p.nSegments);
        EXPECT_EQ(part.vertices.first, nextVertex);
        EXPECT_EQ(part.vertices.count, (p.nSegments + 1) * part.rowLength);
        EXPECT_EQ(part.triangles.first, nextTriangle);
        EXPECT_EQ(part.triangles.count, 2 * (part.rowLength - 1) * p.nSegments);
        nextVertex = part.vertices.end();
        nextTriangle = part.triangles.end();
        for (int s = 1; s <= part.segments; ++s) {
            const kw::IndexRange band = part.band(s);
            // Segment s lies between rows s - 1 and s, which are stored one after the other, so a
            // single range of two row lengths covers both. Row 0 is the base row on the road edge.
            const kw::IndexRange rows{part.rowStart(s - 1), 2 * part.rowLength};
            for (int t = band.first; t < band.end(); ++t)
                EXPECT_TRUE(owns(t, [&](int v) { return rows.contains(v); }))
                    << "segment " << s << " triangle " << t;
        }
    }
    EXPECT_EQ(nextVertex, mesh.vertexCount);
    EXPECT_EQ(nextTriangle, static_cast<int>(mesh.triangles.size()));
}

// The mesh a picture reads is the run's mesh without normals and texture coordinates: every
// place bit for bit, the same bounds, triangles, subsets, parts and ends, and of the texture
// coordinates their largest magnitude; built directly or taken over from the run's mesh.
void expectPlacesOf(const kw::PlaceMesh &places, const kw::Mesh &mesh) {
    EXPECT_EQ(places.vertexCount, mesh.vertexCount);
    EXPECT_EQ(places.centreU, mesh.centreU);
    ASSERT_EQ(places.vertices.size(), mesh.vertices.size());
    double reach = 0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < mesh.vertices.size(); ++i) {
        const kw::MeshVertex &v = mesh.vertices[i];
        const kw::VertexPlace &p = places.vertices[i];
        // Compares bytes, since == would let 0.0 pass for -0.0. Differences are counted and
        // reported once, not vertex by vertex.
        differing += std::memcmp(&p.x, &v.x, sizeof p.x) != 0 || std::memcmp(&p.y, &v.y, sizeof p.y) != 0 ||
                     std::memcmp(&p.z, &v.z, sizeof p.z) != 0;
        reach = std::max({reach, std::fabs(v.u), std::fabs(v.v)});
    }
    EXPECT_EQ(differing, 0u);
    EXPECT_EQ(places.texReach, reach);
    // Guards the equality above: if all texture coordinates were 0, it would hold without showing
    // anything.
    EXPECT_GT(places.texReach, 0);
    const kw::MeshBounds &a = places.bounds, &b = mesh.bounds;
    EXPECT_TRUE(a.minX == b.minX && a.maxX == b.maxX && a.minY == b.minY && a.maxY == b.maxY &&
                a.minZ == b.minZ && a.maxZ == b.maxZ);
    EXPECT_EQ(places.triangles, mesh.triangles);
    ASSERT_EQ(places.subsets.size(), mesh.subsets.size());
    for (std::size_t i = 0; i < mesh.subsets.size(); ++i)
        expectSubset(places.subsets[i], mesh.subsets[i].firstVertex, mesh.subsets[i].numVertices,
                     mesh.subsets[i].firstIndex, mesh.subsets[i].numIndices);
    // Sizes are asserted before each loop over two lists, because the index runs over the mesh's
    // list and would otherwise read past the end of a shorter one in places.
    ASSERT_EQ(places.ends.size(), mesh.ends.size());
    for (std::size_t i = 0; i < mesh.ends.size(); ++i)
        EXPECT_TRUE(places.ends[i].tx == mesh.ends[i].tx && places.ends[i].tz == mesh.ends[i].tz &&
                    places.ends[i].ry == mesh.ends[i].ry)
            << i;
    ASSERT_EQ(places.road.size(), mesh.road.size());
    for (std::size_t i = 0; i < mesh.road.size(); ++i) {
        const kw::RoadPart &x = places.road[i], &y = mesh.road[i];
        EXPECT_TRUE(x.branch == y.branch && x.rightCount == y.rightCount &&
                    x.outline.first == y.outline.first && x.outline.count == y.outline.count &&
                    x.edgeRow.first == y.edgeRow.first && x.edgeRow.count == y.edgeRow.count &&
                    x.fan.first == y.fan.first && x.fan.count == y.fan.count &&
                    x.strip.first == y.strip.first && x.strip.count == y.strip.count)
            << i;
    }
    ASSERT_EQ(places.verge.size(), mesh.verge.size());
    for (std::size_t i = 0; i < mesh.verge.size(); ++i) {
        const kw::VergePart &x = places.verge[i], &y = mesh.verge[i];
        EXPECT_TRUE(x.corner == y.corner && x.rowLength == y.rowLength && x.segments == y.segments &&
                    x.vertices.first == y.vertices.first && x.vertices.count == y.vertices.count &&
                    x.triangles.first == y.triangles.first && x.triangles.count == y.triangles.count)
            << i;
    }
}

TEST_P(MeshCounts, ThePicturesMeshHoldsExactlyThePlacesOfTheRunsMesh) {
    const kw::CrossingModel m = model(GetParam().in);
    {
        SCOPED_TRACE("built");
        expectPlacesOf(kw::buildPlaceMesh(m.params, m.layout), m.mesh);
    }
    {
        SCOPED_TRACE("taken over");
        expectPlacesOf(kw::placeMeshOf(m.mesh), m.mesh);
    }
}

// Works on its own copy of the inputs. An empty verge list leaves the verge as it came with them;
// it does not switch it off.
kw::CrossingInputs make(kw::CrossingInputs in, bool subDiv, std::vector<kw::Randsegment> verge) {
    if (subDiv) kwtest::withSubdivision(in);
    if (!verge.empty()) kwtest::withVerge(in, std::move(verge));
    return in;
}

// The four angles add up to 242.5 and leave 117.5 degrees for the corner back to branch 1. Decimal
// comma and decimal point both occur, and entry 0 of the radii is only a filler, as they count
// from 1.
kw::CrossingInputs unevenFive() {
    kw::CrossingInputs in;
    in.enabled[4] = in.enabled[5] = true;
    in.enabled[6] = false;
    in.Winkel[2] = "40";
    in.Winkel[3] = "100";
    in.Winkel[4] = "22,5";
    in.Winkel[5] = "80";
    in.Radius = {"", "2", "5", "0", "8", "1.5", "3"};
    return in;
}

// A 60 degree corner has half arcs of 60 degrees: a step of 1 needs about sixty pieces for each,
// 7.5 about eight. This brings long rows into the counting rules.
kw::CrossingInputs sixWithStep(const char *step) {
    kw::CrossingInputs in = kwtest::sixBranches60();
    in.minWinkel = step;
    in.Radius = {"", "10", "10", "10", "10", "10", "10"};
    return in;
}

const std::vector<kw::Randsegment> kOne = {{1, -30, 0.2}};
// The slopes go down, up and level, so the rows lie at heights -0.5, -0.1527 and again -0.1527,
// while the u values rise from row to row.
const std::vector<kw::Randsegment> kThree = {{1, -30, 0.2}, {2, 10, 0.5}, {0.5, 0, 0.7}};

// The names contain spaces, slashes and dots, which GoogleTest does not allow in test names, so
// they are only printed and the cases are numbered. Besides the plain crossings the table holds a
// straight corner, one just short of straight, a reflex corner and one at an exact multiple of the
// step.
INSTANTIATE_TEST_SUITE_P(
    Crossings, MeshCounts,
    ::testing::Values(CountCase{"startUp", kwtest::startUp()},
                      CountCase{"startUp sub verge3", make(kwtest::startUp(), true, kThree)},
                      CountCase{"four90", kwtest::fourBranches90()},
                      CountCase{"four90 sub", make(kwtest::fourBranches90(), true, {})},
                      CountCase{"four90 verge1", make(kwtest::fourBranches90(), false, kOne)},
                      CountCase{"four90 sub verge3", make(kwtest::fourBranches90(), true, kThree)},
                      CountCase{"180/90", kwtest::threeBranches("180", "90")},
                      CountCase{"180/90 sub verge1", make(kwtest::threeBranches("180", "90"), true, kOne)},
                      CountCase{"179.5/90 verge3", make(kwtest::threeBranches("179.5", "90"), false, kThree)},
                      CountCase{"60/60", kwtest::threeBranches("60", "60")},
                      CountCase{"60/60 sub verge1", make(kwtest::threeBranches("60", "60"), true, kOne)},
                      CountCase{"150/100 sub", make(kwtest::threeBranches("150", "100"), true, {})},
                      CountCase{"uneven five sub verge3", make(unevenFive(), true, kThree)},
                      CountCase{"six60 step1 sub verge3", make(sixWithStep("1"), true, kThree)},
                      CountCase{"six60 step 7,5", make(sixWithStep("7,5"), false, kOne)}));

// --- Branch ends ---------------------------------------------------------------------------

TEST(BranchEnd, NearlyEqualCornersUseTheRightHandDistance) {
    kw::CrossingInputs in = kwtest::startUp();
    in.Radius[2] = "3.04"; // corner 1 reaches 0.0231 farther than corner 3
    const kw::CrossingModel m = model(in);
    // The extension is left out for so small a difference, so the two edges of branch 1 end at
    // slightly different distances and the end has to follow one of them. The corners are 120
    // degrees: 6.5 / tan 60 = 3.7528 on the right, 6.54 / tan 60 = 3.7759 on the left.
    ASSERT_EQ(m.layout.extraAbstandL[1], 0.0);
    EXPECT_EQ(f4(m.mesh.ends[0].tz), "-3.7528"); // zAbstand[3], not 3.7759
    EXPECT_EQ(f4(-m.layout.zAbstand[1]), "-3.7759");
}

} // namespace
