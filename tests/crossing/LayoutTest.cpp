// The layout of a crossing and its report lines, including every way the reading of the
// inputs can stop a run.
#include "base/Errors.h"
#include "base/Numbers.h"
#include "crossing/CrossingLayout.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kwtest::errorOf;
using Lines = std::vector<std::string>;

// Everything one call of readAndLayout fills in, together with its return value.
struct Laid {
    kw::RunLog log;
    kw::CrossingParameters params;
    kw::CrossingLayout layout;
    kw::LayoutEnd end = kw::LayoutEnd::Complete;
};

// For inputs that do not throw: an exception would discard the local result and the log lines in
// it. Tests of stopped runs therefore call readAndLayout directly.
Laid layOut(const kw::CrossingInputs &in) {
    Laid r;
    r.end = kw::readAndLayout(in, r.log, r.params, r.layout);
    return r;
}

// Rounds to the four decimals of the report's lengths, so expected values can be written as they
// appear there.
std::string f4(double x) {
    return kw::FormatFixed(x, 4);
}

// Three branches 120 degrees apart, width 7 and radius 3: all corners are alike, so each value can
// be checked by hand.
TEST(Layout, StartUpStateReportsEveryLineAndValue) {
    const Laid r = layOut(kwtest::startUp());
    ASSERT_EQ(r.end, kw::LayoutEnd::Complete);
    EXPECT_EQ(r.log.lines, kwtest::kStartUpLayout);
    EXPECT_TRUE(r.log.minWinkelRead);
    EXPECT_EQ(r.log.minWinkel, 15.0);

    const kw::CrossingLayout &lay = r.layout;
    EXPECT_EQ(lay.nAbzweige, 3);
    // Three corners of 7 points each and one more point: 3 * 7 + 1 = 22.
    EXPECT_EQ(lay.nFahrbahnPunkte, 22);
    // -100 means that no corner is straight. It is far from any corner index, neighbours included.
    EXPECT_EQ(lay.idxGerade, -100);
    EXPECT_EQ(lay.nRandLinien, 0);
    const double pi = kw::piValue();
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE("corner " + std::to_string(k));
        EXPECT_EQ(lay.winkel[k], 120.0);
        EXPECT_EQ(lay.radius[k], 3.0);
        // Half of 180 - 120 is 30 degrees, which holds the 15 degree step twice. Two steps give 2
        // * 2 + 3 = 7 corner points.
        EXPECT_EQ(lay.nBogen[k], 2);
        EXPECT_EQ(lay.eckPunkte[k], 7);
        // (7 / 2 + 3) / tan 60 = 6.5 / 1.7321 = 3.7528.
        EXPECT_EQ(f4(lay.zAbstand[k]), "3.7528");
        EXPECT_NEAR(lay.drehWinkel[k] * 180 / pi, 120.0 * (k - 1), 1e-9);
    }
    // The wrap copies stand for the neighbours across the closing corner.
    EXPECT_EQ(lay.zAbstand[0], lay.zAbstand[3]);
    // With three branches, index 4 stands for corner 1 and index 0 for corner 3, so code that
    // looks at a neighbour needs no special case at the ends.
    EXPECT_EQ(lay.nBogen[4], lay.nBogen[1]);
    EXPECT_EQ(lay.eckPunkte[0], lay.eckPunkte[3]);
}

// The closing corner takes 360 - 60 - 60 = 240 degrees and so is the reflex one, between branch 3
// and branch 1.
TEST(Layout, ReflexCornerOfTwoSixtyDegreeBranches) {
    const Laid r = layOut(kwtest::threeBranches("60", "60"));
    ASSERT_EQ(r.end, kw::LayoutEnd::Complete);
    const kw::CrossingLayout &lay = r.layout;
    // 6.5 / tan 30 = 11.2583.
    EXPECT_EQ(f4(lay.zAbstand[1]), "11.2583");
    EXPECT_EQ(f4(lay.zAbstand[2]), "11.2583");
    // The replaced radius enters the usual formula: (3.5 - 6.5) / tan 120 = 1.7321, which is
    // positive because both parts are negative.
    EXPECT_EQ(f4(lay.zAbstand[3]), "1.7321");
    // -(3 + 7 / 2) = -6.5, the typed radius and half the width with the sign turned.
    EXPECT_EQ(lay.radius[3], -6.5);
    EXPECT_EQ(lay.radius[1], 3.0);
    // Branch 1 has corner 1 at 11.2583 on one side and corner 3 at 1.7321 on the other. The
    // shorter side is lengthened by the difference, 9.5263. L belongs to the corner before the
    // branch and R to the corner with the branch's own number.
    EXPECT_EQ(f4(lay.extraAbstandL[1]), "9.5263");
    EXPECT_EQ(f4(lay.extraAbstandR[3]), "9.5263");
    EXPECT_EQ(lay.extraAbstandR[1], 0.0);
    EXPECT_EQ(lay.extraAbstandR[2], 0.0);
    EXPECT_EQ(lay.extraAbstandL[2], 0.0);
    EXPECT_EQ(lay.extraAbstandL[3], 0.0);
    EXPECT_EQ(lay.nBogen[1], 4);
    EXPECT_EQ(lay.nBogen[2], 4);
    EXPECT_EQ(lay.nBogen[3], 1);
    EXPECT_EQ(lay.eckPunkte[1], 11);
    EXPECT_EQ(lay.eckPunkte[2], 11);
    // One arc step gives 2 * 1 + 3 = 5 points; the two lengthened edges at this corner, R of
    // branch 3 and L of branch 1, add one each.
    EXPECT_EQ(lay.eckPunkte[3], 7);
    // 11 + 11 + 7 + 1 = 30.
    EXPECT_EQ(lay.nFahrbahnPunkte, 30);
    // The report shows the radius as typed, not the replaced one.
    const Lines expectedCorner3 = {"Geometrie: Radius = 3.0000", "Geometrie: zAbstand[3] = 1.7321"};
    ASSERT_GE(r.log.lines.size(), 10u);
    // Eight lines come before corner 3: the width, three angles, and two lines each for corners 1
    // and 2.
    EXPECT_EQ(Lines(r.log.lines.begin() + 8, r.log.lines.begin() + 10), expectedCorner3);
    EXPECT_EQ(r.log.lines[10], "Geometrie: extraAbstandR[1] = 0.0000 - extraAbstandL[1] = 9.5263");
    EXPECT_EQ(r.log.lines[12], "Geometrie: extraAbstandR[3] = 9.5263 - extraAbstandL[3] = 0.0000");
}

// Angles and step are strings because they go through the same parsing as typed input. The
// expected count is for corner 1.
struct BogenCase {
    const char *cornerAngle; // corner 1, between branch 1 and 2
    const char *otherAngle;  // corner 2; the closing corner takes the rest
    const char *step;
    int nBogen;
};

void PrintTo(const BogenCase &c, std::ostream *os) {
    *os << c.cornerAngle << " deg, step " << c.step << " -> " << c.nBogen;
}

class LayoutArcSteps : public ::testing::TestWithParam<BogenCase> {};

// The extended-precision quotient falls just below the whole number at some exact multiples.
TEST_P(LayoutArcSteps, TruncateTheExtendedPrecisionQuotient) {
    const BogenCase &c = GetParam();
    kw::CrossingInputs in = kwtest::threeBranches(c.cornerAngle, c.otherAngle);
    in.minWinkel = c.step;
    const Laid r = layOut(in);
    ASSERT_EQ(r.end, kw::LayoutEnd::Complete);
    EXPECT_EQ(r.layout.nBogen[1], c.nBogen);
    // Each comparison counts as 0 or 1 and takes away the end point of a lengthened edge. For 240
    // degrees corner 1 has 7 points, of which 2 are such end points, leaving 2 * 1 + 3 = 5.
    EXPECT_EQ(r.layout.eckPunkte[1] - (r.layout.extraAbstandR[1] > 0) - (r.layout.extraAbstandL[2] > 0),
              2 * c.nBogen + 3);
}

// The plain quotient is |180 - angle| / 2 / step. For 150 degrees that is 30 / 2 / 15 = 1, yet 0
// is expected, and 90 degrees with step 1 gives 44 instead of 45. 90 and 120 degrees with step 15
// keep their whole 3 and 2. Rounding the quotient or computing it in another precision can change
// these counts.
INSTANTIATE_TEST_SUITE_P(DocumentedCorners, LayoutArcSteps,
                         ::testing::Values(BogenCase{"150", "100", "15", 0}, BogenCase{"210", "75", "15", 0},
                                           BogenCase{"240", "60", "15", 1}, BogenCase{"330", "15", "15", 4},
                                           BogenCase{"90", "135", "15", 3}, BogenCase{"120", "120", "15", 2},
                                           BogenCase{"90", "135", "1", 44}));

// The reflex flag matters only for a corner that is not straight, so 180.5 leaves it false.
struct CornerKindCase {
    const char *angle;
    bool straight;
    bool reflex;
};

void PrintTo(const CornerKindCase &c, std::ostream *os) {
    *os << c.angle;
}

class LayoutCornerKinds : public ::testing::TestWithParam<CornerKindCase> {};

TEST_P(LayoutCornerKinds, StraightOnlyStrictlyBetween179And181) {
    const CornerKindCase &c = GetParam();
    const Laid r = layOut(kwtest::threeBranches(c.angle, "90"));
    ASSERT_EQ(r.end, kw::LayoutEnd::Complete);
    const kw::CrossingLayout &lay = r.layout;
    const double pi = kw::piValue();
    if (c.straight) {
        EXPECT_EQ(lay.idxGerade, 1);
        // Compared exactly: the half angle is set to a right angle and not derived from the typed
        // value, which for 179.5 would give 89.75 degrees.
        EXPECT_EQ(lay.halbWinkel[1], pi / 2);
        EXPECT_EQ(lay.zAbstand[1], 0.0);
        EXPECT_EQ(lay.nBogen[1], 0);
        // One point of its own beside the centre; the two neighbouring corners reach 6.5
        // farther, so both edges along it are lengthened and add their end points.
        EXPECT_EQ(lay.eckPunkte[1] - (lay.extraAbstandR[1] > 0) - (lay.extraAbstandL[2] > 0), 1);
        EXPECT_EQ(lay.eckPunkte[1], 3);
        EXPECT_EQ(lay.e(1), 0);
        // The next branch turns by exactly 180 degrees whatever was typed.
        EXPECT_EQ(lay.drehWinkel[2], pi);
        // Even at 180.5 degrees the typed radius stays; the negative replacement is for reflex
        // corners that are not straight.
        EXPECT_EQ(lay.radius[1], 3.0);
    } else {
        EXPECT_EQ(lay.idxGerade, -100);
        EXPECT_NE(lay.halbWinkel[1], pi / 2);
        EXPECT_EQ(lay.e(1), 1);
        EXPECT_NE(lay.drehWinkel[2], pi);
        // Only "179" and "181" get here, so std::stod never sees the decimal comma of "180,5".
        EXPECT_NEAR(lay.drehWinkel[2], std::stod(c.angle) * pi / 180, 1e-12);
        EXPECT_EQ(lay.radius[1], c.reflex ? -6.5 : 3.0);
        // The distance stays positive on both sides of 180: 6.5 / tan 89.5 is about 0.057, and
        // (3.5 - 6.5) / tan 90.5 about 0.026.
        EXPECT_GT(lay.zAbstand[1], 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(DocumentedAngles, LayoutCornerKinds,
                         ::testing::Values(CornerKindCase{"179.5", true, false},
                                           CornerKindCase{"180,5", true, false},
                                           CornerKindCase{"180", true, false},
                                           CornerKindCase{"179", false, false},
                                           CornerKindCase{"181", false, true}));

// The limit itself is still allowed; the next test goes over it by 0.01.
TEST(Layout, AngleSumOfExactly350PassesWithAClosingAngleOf10) {
    kw::CrossingInputs in = kwtest::threeBranches("175", "175");
    const Laid r = layOut(in);
    ASSERT_EQ(r.end, kw::LayoutEnd::Complete);
    ASSERT_GE(r.log.lines.size(), 4u);
    EXPECT_EQ(r.log.lines[3], "Geometrie: Winkel 3-1 = 10.00");
    EXPECT_EQ(r.layout.winkel[3], 10.0);
}

struct AngleSumCase {
    kw::CrossingInputs in;
    Lines expected;
};

TEST(Layout, AngleSumAbove350StopsAfterTheAngleLines) {
    // Winkel[k] is the angle between branch k - 1 and branch k, so these three are reported as
    // 1-2, 2-3 and 3-4. They add up to 350.01.
    kw::CrossingInputs four = kwtest::fourBranches90();
    four.Winkel[2] = "100";
    four.Winkel[3] = "150";
    four.Winkel[4] = "100,01";
    const std::vector<AngleSumCase> cases = {
        {kwtest::threeBranches("175", "175.01"),
         {"Geometrie: Breite = 7.0000", "Geometrie: Winkel 1-2 = 175.00", "Geometrie: Winkel 2-3 = 175.01"}},
        {four,
         {"Geometrie: Breite = 7.0000", "Geometrie: Winkel 1-2 = 100.00", "Geometrie: Winkel 2-3 = 150.00",
          "Geometrie: Winkel 3-4 = 100.01"}},
    };
    for (const AngleSumCase &c : cases) {
        kw::CrossingInputs in = c.in;
        in.Radius[1] = "kaputt"; // would stop the run if the radii were read
        const Laid r = layOut(in);
        // The stop is a return value here, not an exception, and the closing angle is not
        // reported.
        EXPECT_EQ(r.end, kw::LayoutEnd::AngleSumTooLarge);
        EXPECT_EQ(r.log.lines, c.expected);
        // The step is read before the angles, so it is available even though the run stopped.
        EXPECT_TRUE(r.log.minWinkelRead);
    }
}

// Like the angles, the typed radii are numbered one higher than their corner: Radius[2] belongs to
// corner 1.
struct ExtraCase {
    const char *radius2; // radius of corner 1
    const char *extraL1;
    const char *extraR2;
};

void PrintTo(const ExtraCase &c, std::ostream *os) {
    *os << "radius " << c.radius2;
}

class LayoutExtraDistances : public ::testing::TestWithParam<ExtraCase> {};

// Corner 1 reaches a little farther than its neighbours; below 0.05 the branch is not squared.
TEST_P(LayoutExtraDistances, DifferencesBelowFiveCentimetresCountAsNone) {
    const ExtraCase &c = GetParam();
    kw::CrossingInputs in = kwtest::startUp();
    in.Radius[2] = c.radius2;
    const Laid r = layOut(in);
    ASSERT_EQ(r.end, kw::LayoutEnd::Complete);
    const kw::CrossingLayout &lay = r.layout;
    // For 3.08 the difference is 6.58 / 1.7321 - 3.7528 = 0.046, which counts as none. For 3.1 it
    // is 0.0577 and is kept in full; the 0.05 is a threshold and is not subtracted.
    EXPECT_EQ(f4(lay.extraAbstandL[1]), c.extraL1);
    EXPECT_EQ(f4(lay.extraAbstandR[2]), c.extraR2);
    EXPECT_EQ(lay.extraAbstandR[1], 0.0);
    EXPECT_EQ(lay.extraAbstandL[2], 0.0);
    EXPECT_EQ(lay.extraAbstandL[3], 0.0);
    EXPECT_EQ(lay.extraAbstandR[3], 0.0);
    const int extra = (lay.extraAbstandL[1] > 0) + (lay.extraAbstandR[2] > 0);
    // Each lengthened edge adds one end point, so radius 3.1 gives 24 points.
    EXPECT_EQ(lay.nFahrbahnPunkte, 22 + extra);
}

// zAbstand[1] = (3.5 + r) / tan 60 against 3.7528 for the other corners.
INSTANTIATE_TEST_SUITE_P(NearlyEqualCorners, LayoutExtraDistances,
                         ::testing::Values(ExtraCase{"3.04", "0.0000", "0.0000"},
                                           ExtraCase{"3.08", "0.0000", "0.0000"},
                                           ExtraCase{"3.1", "0.0577", "0.0577"},
                                           ExtraCase{"3", "0.0000", "0.0000"}));

// A segment is entered by its sloping width and its angle. Width 1 at -30 degrees gives cos 30 =
// 0.8660 across and -0.5 in height; width 2 at 10 degrees gives 1.9696 and 0.3473.
TEST(Layout, VergeSegmentsAreReportedWithHorizontalWidthAndHeight) {
    kw::CrossingInputs in = kwtest::startUp();
    kwtest::withVerge(in, {{1, -30, 0.2}, {2, 10, 0.5}});
    const Laid r = layOut(in);
    ASSERT_EQ(r.end, kw::LayoutEnd::Complete);
    ASSERT_EQ(r.log.lines.size(), kwtest::kStartUpLayout.size() + 2);
    EXPECT_EQ(r.log.lines[14], "Geometrie Rand 1: Breite = 0.8660 - Höhe = -0.5000");
    EXPECT_EQ(r.log.lines[15], "Geometrie Rand 2: Breite = 1.9696 - Höhe = 0.3473");
    // Two segments are bounded by three lines; without a verge the count is 0, as in the start-up
    // test.
    EXPECT_EQ(r.layout.nRandLinien, 3);
    EXPECT_EQ(f4(r.layout.randHoehe[1]), "-0.5000");
}

// --- Inputs that stop the run -------------------------------------------------------------

struct StopCase {
    const char *name;
    kw::CrossingInputs in;
    std::string message;
    std::size_t linesKept; // report lines written before the stop
    // Whether the step had been read when the run stopped.
    bool minWinkelRead;
};

void PrintTo(const StopCase &c, std::ostream *os) {
    *os << c.name;
}

class LayoutStops : public ::testing::TestWithParam<StopCase> {};

// Checks the message, the number of lines and the step together, because the place of a stop
// decides what the user still gets to see.
TEST_P(LayoutStops, AtTheRightPlaceWithTheRightLines) {
    const StopCase &c = GetParam();
    kw::RunLog log;
    // A stop before the step is read must leave this value alone.
    log.minWinkel = 42; // what the window held before
    kw::CrossingParameters p;
    kw::CrossingLayout lay;
    EXPECT_EQ(errorOf([&] { kw::readAndLayout(c.in, log, p, lay); }), c.message);
    EXPECT_EQ(log.minWinkelRead, c.minWinkelRead);
    if (!c.minWinkelRead) {
        EXPECT_EQ(log.minWinkel, 42.0);
    }
    EXPECT_EQ(log.lines.size(), c.linesKept);
}

// The start-up inputs with one change, so that the changed field is the sole cause of the stop.
kw::CrossingInputs bad(void (*change)(kw::CrossingInputs &)) {
    kw::CrossingInputs in = kwtest::startUp();
    change(in);
    return in;
}

const std::string kBadX = "'x' ist kein gültiger Gleitkommawert";

// The line counts fix the reading order. Width, SubBreite, SubTex and step come before the first
// line. Each angle is read after the line of the one before it. All six radii are read together
// after the angles, even for branches that are off, hence 4 lines for any of them. The texture
// values follow after 13 lines and the verge values after 14. "1.000,5" fails because a thousands
// separator is not accepted: the comma becomes a second point.
INSTANTIATE_TEST_SUITE_P(
    UnreadableNumbers, LayoutStops,
    ::testing::Values(
        StopCase{"Breite", bad([](kw::CrossingInputs &in) { in.Breite = "x"; }), kBadX, 0, false},
        StopCase{"SubBreite off", bad([](kw::CrossingInputs &in) { in.SubBreite = "x"; }), kBadX, 0, false},
        StopCase{"SubTex off", bad([](kw::CrossingInputs &in) { in.SubTex = "x"; }), kBadX, 0, false},
        StopCase{"minWinkel", bad([](kw::CrossingInputs &in) { in.minWinkel = "x"; }), kBadX, 0, false},
        StopCase{"Winkel2", bad([](kw::CrossingInputs &in) { in.Winkel[2] = "x"; }), kBadX, 1, true},
        StopCase{"Winkel3", bad([](kw::CrossingInputs &in) { in.Winkel[3] = "x"; }), kBadX, 2, true},
        StopCase{"Winkel4", bad([](kw::CrossingInputs &in) {
                     // The branch must be on for its angle to be reached. The width and two angles
                     // have been reported by then.
                     in.enabled[4] = true;
                     in.Winkel[4] = "x";
                 }),
                 kBadX, 3, true},
        StopCase{"Winkel6", bad([](kw::CrossingInputs &in) {
                     // Four angles of 50 make 200, well below 350, so the angle sum cannot be what
                     // stops this run. The width and these four angles are the 5 lines.
                     in.enabled[4] = in.enabled[5] = in.enabled[6] = true;
                     in.Winkel[2] = in.Winkel[3] = in.Winkel[4] = in.Winkel[5] = "50";
                     in.Winkel[6] = "x";
                 }),
                 kBadX, 5, true},
        StopCase{"Radius1", bad([](kw::CrossingInputs &in) { in.Radius[1] = "x"; }), kBadX, 4, true},
        StopCase{"Radius6 empty, branch 6 off", bad([](kw::CrossingInputs &in) { in.Radius[6] = ""; }),
                 "'' ist kein gültiger Gleitkommawert", 4, true},
        StopCase{"Radius5, branch 4 off", bad([](kw::CrossingInputs &in) { in.Radius[5] = "1.000,5"; }),
                 "'1.000.5' ist kein gültiger Gleitkommawert", 4, true},
        StopCase{"Laenge", bad([](kw::CrossingInputs &in) { in.TexturLaenge = "x"; }), kBadX, 13, true},
        StopCase{"Start", bad([](kw::CrossingInputs &in) { in.TexturStart = "x"; }), kBadX, 13, true},
        StopCase{"Ende", bad([](kw::CrossingInputs &in) { in.TexturEnde = "x"; }), kBadX, 13, true},
        StopCase{"Rand Laenge", bad([](kw::CrossingInputs &in) {
                     // Switches the verge on, which the start-up state does not do.
                     in.RandEnabled = true;
                     in.RandTexLaenge = "x";
                 }),
                 kBadX, 14, true},
        StopCase{"Rand Start", bad([](kw::CrossingInputs &in) {
                     in.RandEnabled = true;
                     in.RandTexStart = "x";
                 }),
                 kBadX, 14, true}));

// These inputs are readable numbers and fail in the calculation. 5 lines are the width, three
// angles and corner 1's radius; 10 lines end with the last distance line. A negative step and a
// tiny one have messages of their own but stop at the same place as a step of 0.
INSTANTIATE_TEST_SUITE_P(
    ArithmeticFaults, LayoutStops,
    ::testing::Values(
        // Corner 1 of 0 degrees: sin(0) in the divisor, after that corner's radius line.
        StopCase{"corner angle 0", bad([](kw::CrossingInputs &in) { in.Winkel[2] = "0"; }), kw::kMsgDivByZero,
                 5, true},
        StopCase{"corner angle 0, radius -B/2", bad([](kw::CrossingInputs &in) {
                     in.Winkel[2] = "0";
                     // 3.5 - 3.5 makes the dividend 0 as well, and 0 / 0 is an invalid operation
                     // instead of a division by zero.
                     in.Radius[2] = "-3,5";
                 }),
                 kw::kMsgInvalidOp, 5, true},
        // A step of 0 fails at the first corner's division, after every zAbstand line.
        StopCase{"minWinkel 0", bad([](kw::CrossingInputs &in) { in.minWinkel = "0"; }), kw::kMsgDivByZero,
                 10, true},
        StopCase{"minWinkel 0, corner 1 straight", bad([](kw::CrossingInputs &in) {
                     // A straight corner leaves no angle to divide into steps, so a step of 0
                     // gives 0 / 0 here and the other message.
                     in.minWinkel = "0";
                     in.Winkel[2] = "180";
                     in.Winkel[3] = "90";
                 }),
                 kw::kMsgInvalidOp, 10, true},
        StopCase{"negative step", bad([](kw::CrossingInputs &in) { in.minWinkel = "-15"; }),
                 kw::kMsgStepNotPositive, 10, true},
        StopCase{"tiny step", bad([](kw::CrossingInputs &in) { in.minWinkel = "0.001"; }),
                 kw::kMsgStepTooSmall, 10, true}));

TEST(Layout, StoppedRunKeepsTheFirstLinesOfTheCompleteReport) {
    kw::CrossingInputs in = kwtest::startUp();
    in.TexturEnde = "x";
    // The result is created outside the call that throws, so the lines logged before the stop can
    // be compared.
    const Laid r = [&] {
        Laid l;
        errorOf([&] { kw::readAndLayout(in, l.log, l.params, l.layout); });
        return l;
    }();
    // The last layout line depends on the texture values, so it is the only one absent.
    EXPECT_EQ(r.log.lines, Lines(kwtest::kStartUpLayout.begin(), kwtest::kStartUpLayout.end() - 1));

    in = kwtest::startUp();
    in.minWinkel = "0";
    Laid z;
    EXPECT_EQ(errorOf([&] { kw::readAndLayout(in, z.log, z.params, z.layout); }), kw::kMsgDivByZero);
    EXPECT_EQ(z.log.lines, Lines(kwtest::kStartUpLayout.begin(), kwtest::kStartUpLayout.begin() + 10));
    // The step is handed to the log when it is read, before the division that fails on it.
    EXPECT_EQ(z.log.minWinkel, 0.0);
}

} // namespace
