// The numbered arrows both pictures draw at the branch ends: the same shape in the top view
// and, seen in perspective, in the 3D view.
#include "view/Arrows.h"

#include "tests/support/Crossings.h"
#include "view/PreviewModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

double distance(kw::WidgetPoint a, kw::WidgetPoint b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

struct Direction {
    double x, y;
};
class TopViewArrow : public ::testing::TestWithParam<Direction> {};

TEST_P(TopViewArrow, ShaftHeadAndNumberLieAlongTheBranch) {
    const Direction d = GetParam();
    const kw::WidgetPoint from{100, 50};
    const kw::ArrowMark a = kw::topViewArrow(4, from, d.x, d.y);
    EXPECT_EQ(a.branch, 4);
    EXPECT_NEAR(distance(a.from, a.tip), kw::kArrowLength, 1e-12);
    EXPECT_NEAR(a.tip.x, from.x + d.x * kw::kArrowLength, 1e-12);
    EXPECT_NEAR(a.tip.y, from.y + d.y * kw::kArrowLength, 1e-12);
    // The head: symmetric about the shaft, its base the head's length back from the tip.
    const kw::WidgetPoint base{(a.headLeft.x + a.headRight.x) / 2, (a.headLeft.y + a.headRight.y) / 2};
    EXPECT_NEAR(distance(base, a.tip), kw::kArrowHeadLength, 1e-12);
    EXPECT_NEAR(distance(a.headLeft, a.headRight), 2 * kw::kArrowHeadHalfWidth, 1e-12);
    EXPECT_NEAR((a.headLeft.x - a.headRight.x) * d.x + (a.headLeft.y - a.headRight.y) * d.y, 0, 1e-12);
    // The number's disc just beyond the tip.
    EXPECT_NEAR(distance(a.tip, a.label), kw::kArrowLabelRadius + kw::kArrowLabelGap, 1e-12);
}
INSTANTIATE_TEST_SUITE_P(Directions, TopViewArrow,
                         ::testing::Values(Direction{0, -1}, Direction{1, 0}, Direction{0.6, 0.8},
                                           Direction{-std::sqrt(0.5), std::sqrt(0.5)}));

kw::Scene3D oneArrow(kw::Vec3 at, kw::Vec3 direction) {
    kw::Scene3D s;
    s.arrows.push_back({2, at, direction});
    s.bounds = {-20, 20, -1, 1, -20, 20};
    return s;
}

// From the south, nearly straight down: north (−z) up and east right, as in the top view.
kw::OrbitCamera cameraFromAbove() {
    kw::OrbitCamera camera;
    camera.setViewport(800, 600);
    camera.setScene(oneArrow({}, {1, 0, 0}).bounds);
    camera.setOrientation(180, kw::OrbitCamera::kMaxElevationDeg);
    camera.fit();
    return camera;
}

TEST(SceneArrows, SeenFromAboveTheyKeepTheTopViewsSizeInPixels) {
    const kw::OrbitCamera camera = cameraFromAbove();
    const kw::Scene3D s = oneArrow(camera.target(), {1, 0, 0});
    const std::vector<kw::ArrowMark> marks = kw::sceneArrows(s, camera);
    ASSERT_EQ(marks.size(), 1u);
    const kw::ArrowMark &a = marks[0];
    EXPECT_EQ(a.branch, 2);
    const auto from = camera.project(camera.target());
    ASSERT_TRUE(from.has_value());
    EXPECT_NEAR(a.from.x, from->x, 1e-9);
    EXPECT_NEAR(a.from.y, from->y, 1e-9);
    // At the target's depth: the top view's lengths, pointing east (right).
    EXPECT_NEAR(distance(a.from, a.tip), kw::kArrowLength, 0.5);
    EXPECT_GT(a.tip.x, a.from.x + kw::kArrowLength - 0.5);
    EXPECT_NEAR(distance(a.headLeft, a.headRight), 2 * kw::kArrowHeadHalfWidth, 0.2);
    EXPECT_NEAR(distance(a.tip, a.label), kw::kArrowLabelRadius + kw::kArrowLabelGap, 0.3);
}

TEST(SceneArrows, AnArrowBehindTheEyeIsLeftOut) {
    kw::OrbitCamera camera;
    camera.setViewport(400, 300);
    camera.setScene(oneArrow({}, {1, 0, 0}).bounds);
    camera.reset();
    const kw::Vec3 behind = camera.eye() + (camera.eye() - camera.target()) * 0.5;
    EXPECT_TRUE(kw::sceneArrows(oneArrow(behind, {1, 0, 0}), camera).empty());
    EXPECT_EQ(kw::sceneArrows(oneArrow(camera.target(), {0, 0, -1}), camera).size(), 1u);
}

// A fitted view shows every branch number whole, kFitMargin clear of the edges, whatever
// the crossing, the shape of the view and the direction it is seen from.
struct FitCase {
    const char *name;
    kw::CrossingInputs (*crossing)();
    int width, height;
    double azimuth, elevation;
};
class FitWithArrows : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitWithArrows, KeepsEveryNumberInsideWithAMargin) {
    const FitCase c = GetParam();
    const kw::PreviewResult r = kw::makePreview(c.crossing());
    ASSERT_TRUE(r.hasPicture) << r.message;
    const kw::Scene3D s = kw::buildScene(r, 1, kw::scenePalette());
    kw::OrbitCamera camera;
    camera.setViewport(c.width, c.height);
    camera.setScene(s.bounds);
    camera.setOrientation(c.azimuth, c.elevation);
    kw::fitWithArrows(camera, s);
    const std::vector<kw::ArrowMark> marks = kw::sceneArrows(s, camera);
    ASSERT_EQ(marks.size(), r.ends.size());
    const double inner = kw::kArrowLabelRadius + kw::kFitMargin;
    for (const kw::ArrowMark &a : marks) {
        EXPECT_GE(a.label.x, inner) << a.branch;
        EXPECT_LE(a.label.x, c.width - inner) << a.branch;
        EXPECT_GE(a.label.y, inner) << a.branch;
        EXPECT_LE(a.label.y, c.height - inner) << a.branch;
    }
    // Not from so far away that the crossing is lost in the view: one of the numbers or
    // the crossing's points comes near an edge (within a fifth of the view).
    double nearest = 1e9;
    auto near = [&](double x, double y) { nearest = std::min({nearest, x, y, c.width - x, c.height - y}); };
    for (const kw::ArrowMark &a : marks)
        near(a.label.x, a.label.y);
    for (const kw::Vec3 &p : s.fitPoints)
        if (const auto q = camera.project(p)) near(q->x, q->y);
    EXPECT_LT(nearest, 0.2 * std::min(c.width, c.height));
}

kw::CrossingInputs longNarrowBranches() {
    kw::CrossingInputs in = kwtest::startUp();
    in.Breite = "3";
    return in;
}

INSTANTIATE_TEST_SUITE_P(
    Views, FitWithArrows,
    ::testing::Values(FitCase{"StartUpFromTheStart", kwtest::startUp, 500, 450, 135, 40},
                      FitCase{"StartUpTall", kwtest::startUp, 200, 600, 135, 40},
                      FitCase{"StartUpWide", kwtest::startUp, 900, 180, 135, 40},
                      FitCase{"LargeFromTheNorthLow", kwtest::largeCrossing, 500, 450, 0, 5},
                      FitCase{"LargeFromAbove", kwtest::largeCrossing, 300, 300, 250, 89},
                      FitCase{"NarrowRoadSmallView", longNarrowBranches, 160, 120, 135, 40}),
    [](const ::testing::TestParamInfo<FitCase> &info) { return std::string(info.param.name); });


// A connector's head sits on its place: centred there, the tip ahead along the direction and
// the back corners as wide as a branch arrow's head.
TEST_P(TopViewArrow, AConnectorsHeadIsCentredOnItsPlaceAndPointsAlongIt) {
    const Direction d = GetParam();
    const double len = std::hypot(d.x, d.y);
    const double ux = d.x / len, uy = d.y / len;
    const kw::ArrowHead h = kw::centredArrowHead({100, 50}, ux, uy);
    EXPECT_NEAR(h.tip.x, 100 + ux * kw::kArrowHeadLength / 2, 1e-9);
    EXPECT_NEAR(h.tip.y, 50 + uy * kw::kArrowHeadLength / 2, 1e-9);
    const kw::WidgetPoint back{(h.left.x + h.right.x) / 2, (h.left.y + h.right.y) / 2};
    EXPECT_NEAR(back.x, 100 - ux * kw::kArrowHeadLength / 2, 1e-9);
    EXPECT_NEAR(back.y, 50 - uy * kw::kArrowHeadLength / 2, 1e-9);
    EXPECT_NEAR(distance(h.left, h.right), 2 * kw::kArrowHeadHalfWidth, 1e-9);
}

TEST(SceneConnectorHeads, PointTheWayOfTravelOnTheScreenAndNoneBehindTheEye) {
    const kw::OrbitCamera camera = cameraFromAbove();
    kw::Scene3D s;
    s.connectorHeadings.push_back({camera.target(), {0, 0, -1}}); // northwards
    s.connectorHeadings.push_back({camera.target(), {1, 0, 0}});  // eastwards
    s.connectorHeadings.push_back({camera.eye() + (camera.eye() - camera.target()) * 0.5, {1, 0, 0}});
    const std::vector<kw::ArrowHead> heads = kw::sceneConnectorHeads(s, camera);
    ASSERT_EQ(heads.size(), 2u);
    const auto at = camera.project(camera.target());
    ASSERT_TRUE(at.has_value());
    EXPECT_LT(heads[0].tip.y, at->y - kw::kArrowHeadLength / 2 + 0.5); // up
    EXPECT_NEAR(heads[0].tip.x, at->x, 0.5);
    EXPECT_GT(heads[1].tip.x, at->x + kw::kArrowHeadLength / 2 - 0.5); // right
    EXPECT_NEAR(heads[1].tip.y, at->y, 0.5);
    EXPECT_NEAR(distance(heads[1].left, heads[1].right), 2 * kw::kArrowHeadHalfWidth, 0.2);
}

} // namespace
