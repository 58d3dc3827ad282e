// Where the window opens: the stored place while a user can see and grab the window there,
// else the nearest place on the nearest screen.
#include "app/WindowPlace.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using kw::ScreenRect;

struct PlaceCase {
    const char *name;
    ScreenRect window;
    std::vector<ScreenRect> screens;
    ScreenRect expected;
};

void PrintTo(const PlaceCase &c, std::ostream *os) {
    *os << c.name;
}

const ScreenRect kFullHd{0, 0, 1920, 1080};
// A second screen right of it, lower and smaller.
const ScreenRect kRight{1920, 200, 1280, 800};
// A screen left of the primary one, at negative coordinates.
const ScreenRect kLeft{-1280, 0, 1280, 1024};

class PlaceOnScreen : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceOnScreen, KeepsAVisiblePlaceAndMovesAHiddenOne) {
    const PlaceCase &c = GetParam();
    const ScreenRect placed = kw::placeOnScreen(c.window, c.screens);
    EXPECT_EQ(placed.left, c.expected.left);
    EXPECT_EQ(placed.top, c.expected.top);
    // Moved, never resized.
    EXPECT_EQ(placed.width, c.window.width);
    EXPECT_EQ(placed.height, c.window.height);
    EXPECT_TRUE(kw::placeIsVisible(placed, c.screens));
}

INSTANTIATE_TEST_SUITE_P(
    Places, PlaceOnScreen,
    ::testing::Values(
        PlaceCase{"VisibleIsKept", {210, 120, 1163, 573}, {kFullHd}, {210, 120, 1163, 573}},
        // Hanging over the right and bottom edges, but the title bar can be grabbed.
        PlaceCase{
            "PartlyOutsideButGrabbableIsKept", {1700, 900, 1163, 573}, {kFullHd}, {1700, 900, 1163, 573}},
        PlaceCase{"LeftPastTheScreenMovesBack", {5000, 120, 1163, 573}, {kFullHd}, {1920 - 1163, 120, 0, 0}},
        PlaceCase{"AboveTheScreenMovesDown", {300, -40, 1163, 573}, {kFullHd}, {300, 0, 0, 0}},
        PlaceCase{"FarBelowMovesUp", {300, 5000, 1163, 573}, {kFullHd}, {300, 1080 - 573, 0, 0}},
        PlaceCase{"OnlyASliverVisibleMovesIn", {1900, 100, 1163, 573}, {kFullHd}, {1920 - 1163, 100, 0, 0}},
        PlaceCase{"LargerThanTheScreenGoesToItsCorner", {5000, 5000, 2000, 1200}, {kFullHd}, {0, 0, 0, 0}},
        // Two screens: the nearer one takes the window.
        PlaceCase{"NearTheSecondScreen", {3500, 300, 1163, 573}, {kFullHd, kRight}, {3200 - 1163, 300, 0, 0}},
        PlaceCase{"OnTheSecondScreenIsKept", {2000, 300, 1163, 573}, {kFullHd, kRight}, {2000, 300, 0, 0}},
        // In the gap below the smaller second screen: its top edge is on no screen there.
        PlaceCase{"BelowTheSecondScreen", {2500, 1050, 600, 400}, {kFullHd, kRight}, {2500, 600, 0, 0}},
        PlaceCase{
            "LeftScreenAtNegativeCoordinates", {-5000, 100, 1163, 573}, {kFullHd, kLeft}, {-1280, 100, 0, 0}},
        PlaceCase{"OnTheLeftScreenIsKept", {-1200, 100, 1163, 573}, {kFullHd, kLeft}, {-1200, 100, 0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PlaceOnScreen, WithoutScreensNothingMoves) {
    const ScreenRect w{5000, 5000, 800, 600};
    EXPECT_EQ(kw::placeOnScreen(w, {}), w);
}

TEST(PlaceIsVisible, NeedsAGrabbableStripOfTheTopEdge) {
    // 99 of the 100 pixels needed stand on the screen, then 100.
    EXPECT_FALSE(kw::placeIsVisible({1821, 10, 800, 600}, {kFullHd}));
    EXPECT_TRUE(kw::placeIsVisible({1820, 10, 800, 600}, {kFullHd}));
    // The top edge one row above the screen: the title bar cannot be reached.
    EXPECT_FALSE(kw::placeIsVisible({10, -1, 800, 600}, {kFullHd}));
    // The top edge on the last rows: less than the needed height is on the screen.
    EXPECT_FALSE(kw::placeIsVisible({10, 1080 - 29, 800, 600}, {kFullHd}));
    EXPECT_TRUE(kw::placeIsVisible({10, 1080 - 30, 800, 600}, {kFullHd}));
}

} // namespace
