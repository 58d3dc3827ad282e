// The switches over the pictures: their words and the rows they stand in, the same in every
// window.
#include "view/PreviewSwitches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Sizes = kw::PreviewAreaSizes;

struct RowCase {
    const char *name;
    std::vector<std::vector<int>> groups;
    int width;
    // x and y of every switch shown, in order, and the rows' height.
    std::vector<std::pair<int, int>> places;
    int height;
};
class SwitchRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(SwitchRows, FillARowAndStartTheNextWithAGroupThatDoesNotFit) {
    const RowCase &c = GetParam();
    int height = -1;
    const std::vector<kw::WidgetRect> rects = kw::placeSwitchRows(c.groups, 3, c.width, height);
    ASSERT_EQ(rects.size(), c.places.size());
    std::size_t next = 0;
    for (const auto &group : c.groups)
        for (int w : group) {
            const kw::WidgetRect &r = rects[next];
            EXPECT_EQ(r.x, c.places[next].first) << next;
            EXPECT_EQ(r.y, c.places[next].second) << next;
            EXPECT_EQ(r.w, w);
            EXPECT_EQ(r.h, Sizes::kSwitchHeight);
            ++next;
        }
    EXPECT_EQ(height, c.height);
}

constexpr int kRow = Sizes::kSwitchHeight;
constexpr int kGap = Sizes::kGroupGap;

INSTANTIATE_TEST_SUITE_P(
    Widths, SwitchRows,
    ::testing::Values(
        // The modes side by side; the heights and the start view apart from them.
        RowCase{"oneRow",
                {{70}, {30}, {90}, {40, 25, 25}, {80}},
                1000,
                {{0, 0},
                 {70, 0},
                 {100, 0},
                 {190 + kGap, 0},
                 {230 + kGap, 0},
                 {255 + kGap, 0},
                 {280 + 2 * kGap, 0}},
                kRow},
        // Hidden groups take no place.
        RowCase{"topViewOnly", {{70}, {30}, {90}, {}, {}}, 1000, {{0, 0}, {70, 0}, {100, 0}}, kRow},
        // A group that does not fit starts the next row at its start, without the gap, and is
        // never cut.
        RowCase{"wrapped",
                {{70}, {30}, {90}, {40, 25, 25}, {80}},
                200,
                {{0, 0}, {70, 0}, {100, 0}, {0, kRow}, {40, kRow}, {65, kRow}, {90 + kGap, kRow}},
                2 * kRow},
        // Narrower than one switch: each on its own row.
        RowCase{"narrow", {{70}, {30}, {90}, {}, {}}, 10, {{0, 0}, {0, kRow}, {0, 2 * kRow}}, 3 * kRow}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(HeightSwitches, NameTheFactor) {
    const struct {
        double scale;
        const char *text, *toolTip;
    } cases[] = {
        {1, "×1", "Höhen wie gebaut"},
        {2, "×2", "Höhen 2-fach überhöht"},
        {5, "×5", "Höhen 5-fach überhöht"},
        {2.5, "×2.5", "Höhen 2.5-fach überhöht"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(kw::heightSwitchText(c.scale), c.text);
        EXPECT_EQ(kw::heightSwitchToolTip(c.scale), c.toolTip);
    }
}

TEST(StartViewSwitch, NamesItsKey) {
    EXPECT_EQ(kw::startViewToolTip("Strg+0"),
              "Zurück zur ersten Ansicht: von Südosten, die ganze Kreuzung im Bild (Strg+0)");
}

} // namespace
