// Where the top view's branch numbers stand: at their arrows where that is free and inside
// the pane, else the nearest free spot; never on another label or outside.
#include "view/Labels.h"

#include <gtest/gtest.h>

namespace {

using kw::WidgetRect;

// A pair of rectangles and whether they should count as meeting. Edges that only touch and
// rectangles without area do not meet.
struct MeetCase {
    const char *name;
    WidgetRect a, b;
    bool meet;
};
class WidgetRectMeets : public ::testing::TestWithParam<MeetCase> {};

// Each pair is checked both ways round, so a result that depends on which rectangle is asked
// fails.
TEST_P(WidgetRectMeets, OnlyASharedAreaCounts) {
    const MeetCase &c = GetParam();
    EXPECT_EQ(c.a.intersects(c.b), c.meet);
    EXPECT_EQ(c.b.intersects(c.a), c.meet);
}
// SharedEdge: the first rectangle ends at x = 10, where the second begins, so no area is shared.
// NegativeWidth: from x = 10 with width -10 the rectangle covers 0 to 10, so it still contains the
// unit square at 5, 5.
INSTANTIATE_TEST_SUITE_P(Cases, WidgetRectMeets,
                         ::testing::Values(MeetCase{"Overlap", {0, 0, 10, 10}, {5, 5, 10, 10}, true},
                                           MeetCase{"Inside", {0, 0, 10, 10}, {2, 2, 1, 1}, true},
                                           MeetCase{"SharedEdge", {0, 0, 10, 10}, {10, 0, 5, 10}, false},
                                           MeetCase{"Apart", {0, 0, 10, 10}, {0, 11, 10, 10}, false},
                                           MeetCase{"NoArea", {0, 0, 10, 10}, {5, 5, 0, 3}, false},
                                           MeetCase{"NegativeWidth", {10, 0, -10, 10}, {5, 5, 1, 1}, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Covers x from 3 to 397 and y from 3 to 297.
const WidgetRect kPane{3, 3, 394, 294};
constexpr double kRadius = 11, kGap = 2;
constexpr kw::LabelDisc kDisc{kRadius, kGap};

// The slack of 1e-9 lets a label flush with the pane's edge pass despite rounding.
bool inside(const WidgetRect &r, const WidgetRect &pane) {
    return r.left() >= pane.left() - 1e-9 && r.top() >= pane.top() - 1e-9 &&
           r.right() <= pane.right() + 1e-9 && r.bottom() <= pane.bottom() + 1e-9;
}

TEST(BranchLabels, StandWhereTheirArrowsPointWhenThatIsFree) {
    const std::vector<kw::ArrowMark> arrows{kw::topViewArrow(1, {200, 100}, 0, -1),
                                            kw::topViewArrow(2, {250, 150}, 1, 0)};
    const std::vector<WidgetRect> placed = kw::placeBranchLabels(arrows, kPane, kDisc, {});
    // Must stop the test on a wrong count, since the loop indexes both labels.
    ASSERT_EQ(placed.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_NEAR(placed[i].center().x, arrows[i].label.x, 1e-12);
        EXPECT_NEAR(placed[i].center().y, arrows[i].label.y, 1e-12);
        EXPECT_EQ(placed[i].w, 2 * kRadius);
    }
}

TEST(BranchLabels, AnArrowOutOfThePaneKeepsItsNumberInside) {
    const std::vector<kw::ArrowMark> arrows{kw::topViewArrow(1, {380, 150}, 1, 0)};
    const std::vector<WidgetRect> placed = kw::placeBranchLabels(arrows, kPane, kDisc, {});
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_TRUE(inside(placed[0], kPane));
    // Flush with the edge at 397, so the centre has moved in only as far as x = 386.
    EXPECT_NEAR(placed[0].right(), kPane.right(), 1e-9);
}

TEST(BranchLabels, ATakenSpotMovesTheNumberBackAlongItsArrow) {
    const kw::ArrowMark arrow = kw::topViewArrow(3, {200, 200}, 0, -1);
    // A strip across the wanted spot, from 15 pixels above its centre to 5 below.
    const WidgetRect notes{150, arrow.label.y - 15, 100, 20};
    const std::vector<WidgetRect> placed = kw::placeBranchLabels({arrow}, kPane, kDisc, {notes});
    ASSERT_EQ(placed.size(), 1u);
    // Growing the strip by the gap on each side makes this demand clearance, not just no overlap.
    EXPECT_FALSE(placed[0].intersects(notes.adjusted(-kGap, -kGap, kGap, kGap)));
    EXPECT_NEAR(placed[0].center().x, arrow.label.x, 1e-12); // on the arrow's line
    EXPECT_GT(placed[0].center().y, arrow.label.y);          // back towards the branch end
}

TEST(BranchLabels, NumbersOnTheSameSpotNeverOverlap) {
    // Six identical arrows want one spot, so at most one number can have it.
    std::vector<kw::ArrowMark> arrows;
    for (int i = 1; i <= 6; ++i)
        arrows.push_back(kw::topViewArrow(i, {200, 150}, 0, -1));
    const std::vector<WidgetRect> placed = kw::placeBranchLabels(arrows, kPane, kDisc, {});
    ASSERT_EQ(placed.size(), 6u);
    for (std::size_t i = 0; i < placed.size(); ++i) {
        EXPECT_TRUE(inside(placed[i], kPane)) << i;
        // Comparing with earlier labels only covers each pair once.
        for (std::size_t j = 0; j < i; ++j)
            EXPECT_FALSE(placed[i].intersects(placed[j].adjusted(-kGap, -kGap, kGap, kGap))) << i << " " << j;
    }
}

TEST(BranchLabels, APaneSmallerThanOneDiscGetsNone) {
    const std::vector<kw::ArrowMark> arrows{kw::topViewArrow(1, {10, 10}, 0, -1)};
    // A disc is 2 * 11 = 22 pixels wide: a width of 20 is too small, while exactly 22 is enough,
    // with no gap needed towards the pane's edge.
    EXPECT_TRUE(kw::placeBranchLabels(arrows, {3, 3, 20, 100}, kDisc, {}).empty());
    EXPECT_EQ(kw::placeBranchLabels(arrows, {3, 3, 22, 100}, kDisc, {}).size(), 1u);
}

} // namespace
