// The Mesh's own rules: the bounds AddVertex widens and the transform of a branch end.
#include "mesh/Mesh.h"

#include "base/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// Four decimals hide the rounding that multiples of pi bring in, so angles can be compared as
// text.
std::string f4(double x) {
    return kw::FormatFixed(x, 4);
}

TEST(AddVertex, WidensTheBoundsWithSixIndependentTests) {
    kw::Mesh mesh;
    kw::AddVertex(mesh, 2, 0.5, -3, 0, 1, 0, 0, 0);
    EXPECT_EQ(mesh.bounds.minX, 0.0); // the origin stays inside
    EXPECT_EQ(mesh.bounds.maxX, 2.0);
    EXPECT_EQ(mesh.bounds.minY, 0.0);
    EXPECT_EQ(mesh.bounds.maxY, 0.5);
    EXPECT_EQ(mesh.bounds.minZ, -3.0);
    EXPECT_EQ(mesh.bounds.maxZ, 0.0);
    // This vertex moves one bound per axis: x = -1 lowers minX, y = -2 lowers minY and z = 4
    // raises maxZ. The other three keep what the first vertex left.
    kw::AddVertex(mesh, -1, -2, 4, 0, 1, 0, 0, 0);
    EXPECT_EQ(mesh.bounds.minX, -1.0);
    EXPECT_EQ(mesh.bounds.maxX, 2.0);
    EXPECT_EQ(mesh.bounds.minY, -2.0);
    EXPECT_EQ(mesh.bounds.maxY, 0.5);
    EXPECT_EQ(mesh.bounds.minZ, -3.0);
    EXPECT_EQ(mesh.bounds.maxZ, 4.0);
    EXPECT_EQ(mesh.vertices.size(), 2u);
}

TEST(AddVertex, AValueEqualToABoundLeavesIt) {
    // -0 equals the starting bound 0: a min/max that replaced on equality would take its sign.
    kw::Mesh mesh;
    kw::AddVertex(mesh, -0.0, -0.0, -0.0, 0, 1, 0, 0, 0);
    // -0.0 == 0.0 holds in floating point, so only the sign bit can tell whether a bound was
    // replaced.
    for (double b : {mesh.bounds.minX, mesh.bounds.maxX, mesh.bounds.minY, mesh.bounds.maxY, mesh.bounds.minZ,
                     mesh.bounds.maxZ})
        EXPECT_FALSE(std::signbit(b));
    // The reverse case: bounds at -0 meet a vertex at +0 and have to keep their minus sign.
    kw::Mesh m2;
    m2.bounds.minX = m2.bounds.maxX = -0.0;
    kw::AddVertex(m2, 0.0, 0, 0, 0, 1, 0, 0, 0);
    EXPECT_TRUE(std::signbit(m2.bounds.minX));
    EXPECT_TRUE(std::signbit(m2.bounds.maxX));
}

// The expected values follow angle + 180 degrees, less 360 only when the sum exceeds 360: 270
// gives 450 and so 90, while 180 gives exactly 360 and stays.
TEST(BranchEnd, RotationIsReducedOnlyAbove360) {
    const double pi = kw::piValue();
    EXPECT_EQ(f4(kw::computeBranchEnd(2, 3 * pi / 2).ry), "90.0000");
    EXPECT_EQ(f4(kw::computeBranchEnd(2, pi).ry), "360.0000");
    EXPECT_EQ(f4(kw::computeBranchEnd(2, pi / 2).ry), "270.0000");
    EXPECT_EQ(f4(kw::computeBranchEnd(2, 0).ry), "180.0000");
    const kw::BranchEnd e = kw::computeBranchEnd(3.5, 0);
    EXPECT_EQ(f4(e.tx) + " " + f4(e.ty) + " " + f4(e.tz), "0.0000 0.0000 -3.5000");
    EXPECT_EQ(e.rx, 0.0);
    EXPECT_EQ(e.rz, 0.0);
}

} // namespace
