// The texts over the top view placed without a font engine: a fixed-pitch measure stands in
// for the toolkit, so every place can be worked out by hand.
#include "view/PreviewLabels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using kw::PreviewLabel;
using kw::WidgetRect;
using Kind = PreviewLabel::Kind;

// Every character 7 pixels wide (the larger face 9), lines 14 pixels high; wrapping breaks
// at spaces and line ends.
constexpr double kChar = 7, kLine = 14;
double charWidth(kw::LabelFont f) {
    return f == kw::LabelFont::Message ? 9 : kChar;
}
kw::TextMeasure fixedPitch() {
    kw::TextMeasure m;
    m.lineSize = [](const std::string &text, kw::LabelFont f) {
        return WidgetRect{0, -11, charWidth(f) * static_cast<double>(text.size()), kLine};
    };
    m.wrapped = [](const WidgetRect &area, const std::string &text, kw::LabelFont f, bool centred) {
        const auto perLine = std::max<std::size_t>(1, static_cast<std::size_t>(area.w / charWidth(f)));
        std::size_t lines = 0, widest = 0, pos = 0;
        while (pos < text.size()) {
            const std::size_t end = std::min(text.find('\n', pos), text.size());
            const std::size_t len = end - pos;
            lines += std::max<std::size_t>(1, (len + perLine - 1) / perLine);
            widest = std::max(widest, std::min(len, perLine));
            pos = end + 1;
        }
        const double w = charWidth(f) * static_cast<double>(widest), h = kLine * static_cast<double>(lines);
        if (!centred) return WidgetRect{area.x, area.y, w, h};
        return WidgetRect{area.x + (area.w - w) / 2, area.y + (area.h - h) / 2, w, h};
    };
    m.lineSpacing = [](kw::LabelFont) { return kLine; };
    return m;
}

kw::PreviewLabelScene crossing(double width, double height) {
    kw::PreviewLabelScene s;
    s.width = width;
    s.height = height;
    s.scale = 8; // pixels per metre
    s.hasPicture = true;
    s.notes = "Rand 1 faltet sich an Ecke 2\nFahrbahn kehrt sich um";
    for (int b = 1; b <= 4; ++b) {
        const double cx = width / 2, cy = height / 2;
        const double dx[] = {0, 1, 0, -1}, dy[] = {-1, 0, 1, 0};
        s.arrows.push_back(
            kw::topViewArrow(b, {cx + dx[b - 1] * 60, cy + dy[b - 1] * 60}, dx[b - 1], dy[b - 1]));
    }
    return s;
}

const PreviewLabel *find(const std::vector<PreviewLabel> &labels, Kind kind) {
    const auto it =
        std::find_if(labels.begin(), labels.end(), [kind](const auto &l) { return l.kind == kind; });
    return it == labels.end() ? nullptr : &*it;
}

TEST(ScaleBarLength, RoundLengthsWithADecimalComma) {
    struct Case {
        double scale, width, metres;
        const char *text;
    };
    for (const Case &c : {Case{8, 600, 10, "10 m"}, Case{3, 600, 20, "20 m"}, Case{1000, 600, 0.1, "0,1 m"},
                          Case{900, 120, 0.02, "0,02 m"}, Case{0.013, 900, 5000, "5000 m"}}) {
        const kw::ScaleBarLength bar = kw::scaleBarLength(c.scale, c.width);
        EXPECT_DOUBLE_EQ(bar.metres, c.metres) << c.text;
        EXPECT_DOUBLE_EQ(bar.pixels, c.metres * c.scale) << c.text;
        EXPECT_EQ(bar.text, c.text);
    }
    EXPECT_EQ(kw::scaleBarLength(0, 600).pixels, 0);
}

struct SizeCase {
    const char *name;
    double width, height;
    bool computing;
};
class PlacedLabels : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PlacedLabels, StayInsideThePaneAndApart) {
    const SizeCase &c = GetParam();
    kw::PreviewLabelScene scene = crossing(c.width, c.height);
    scene.computing = c.computing;
    const auto labels = kw::placePreviewLabels(scene, fixedPitch());
    int branches = 0;
    for (std::size_t i = 0; i < labels.size(); ++i) {
        const WidgetRect &r = labels[i].rect;
        SCOPED_TRACE(labels[i].text);
        EXPECT_GT(r.w, 0);
        EXPECT_GT(r.h, 0);
        EXPECT_GE(r.left(), 0);
        EXPECT_GE(r.top(), 0);
        EXPECT_LE(r.right(), c.width);
        EXPECT_LE(r.bottom(), c.height);
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(r.intersects(labels[j].rect)) << "covers " << labels[j].text;
        branches += labels[i].kind == Kind::Branch;
    }
    EXPECT_EQ(branches, 4);
    EXPECT_EQ(find(labels, Kind::Busy) != nullptr, c.computing);
    ASSERT_NE(find(labels, Kind::ScaleBar), nullptr);
}
INSTANTIATE_TEST_SUITE_P(Sizes, PlacedLabels,
                         ::testing::Values(SizeCase{"Wide", 600, 450, false},
                                           SizeCase{"WideBusy", 600, 450, true},
                                           SizeCase{"NarrowBusy", 170, 450, true},
                                           SizeCase{"Low", 600, 200, true}),
                         [](const auto &info) { return std::string(info.param.name); });

// Worked out by hand from the fixed pitch: the pane's edge is 3, the bar's text "10 m" 28
// wide, the busy note "berechne …" (12 bytes) 84 + 10 wide and 20 high.
TEST(PlacedLabels, BottomRowByHand) {
    kw::PreviewLabelScene scene = crossing(600, 450);
    scene.computing = true;
    const auto labels = kw::placePreviewLabels(scene, fixedPitch());
    const PreviewLabel *bar = find(labels, Kind::ScaleBar);
    const PreviewLabel *busy = find(labels, Kind::Busy);
    ASSERT_TRUE(bar && busy);
    EXPECT_EQ(bar->text, "10 m");
    const double barH = kLine + 2 * kw::kScaleBarHalo;
    EXPECT_DOUBLE_EQ(bar->rect.x, 9);
    EXPECT_DOUBLE_EQ(bar->rect.y, 447 - 4 - barH);
    EXPECT_DOUBLE_EQ(bar->rect.w, 80 + 6 + 28 + 2 * kw::kScaleBarHalo);
    EXPECT_DOUBLE_EQ(busy->rect.w, 94);
    EXPECT_DOUBLE_EQ(busy->rect.h, 20);
    EXPECT_DOUBLE_EQ(busy->rect.x, 597 - 4 - 94);
    EXPECT_DOUBLE_EQ(busy->rect.y, 447 - 4 - 20);
    const PreviewLabel *notes = find(labels, Kind::Notes);
    ASSERT_TRUE(notes);
    // Two lines at the top left, in their box of 4 and 3 pixels around the text.
    EXPECT_DOUBLE_EQ(notes->rect.x, 11 - 4);
    EXPECT_DOUBLE_EQ(notes->rect.y, 6 - 3);
    EXPECT_DOUBLE_EQ(notes->rect.h, 2 * kLine + 6);
}

// Where bar and note do not fit side by side, the note stands above the bar.
TEST(PlacedLabels, BusyNoteGoesAboveTheBarInANarrowPane) {
    kw::PreviewLabelScene scene = crossing(170, 450);
    scene.computing = true;
    const auto labels = kw::placePreviewLabels(scene, fixedPitch());
    const PreviewLabel *bar = find(labels, Kind::ScaleBar);
    const PreviewLabel *busy = find(labels, Kind::Busy);
    ASSERT_TRUE(bar && busy);
    EXPECT_DOUBLE_EQ(busy->rect.bottom(), bar->rect.top() - kw::kPreviewLabelGap - 1);
}

// Without a picture only the message stands, centred in the larger face, and no number.
TEST(PlacedLabels, MessageInPlaceOfAPicture) {
    kw::PreviewLabelScene scene = crossing(600, 450);
    scene.hasPicture = false;
    scene.message = "Breite nicht lesbar";
    const auto labels = kw::placePreviewLabels(scene, fixedPitch());
    ASSERT_EQ(labels.size(), 1U);
    EXPECT_EQ(labels[0].kind, Kind::Message);
    EXPECT_DOUBLE_EQ(labels[0].rect.w, 9.0 * 19);
    EXPECT_DOUBLE_EQ(labels[0].rect.center().x, 300);
    // An empty message leaves the pane empty.
    scene.message.clear();
    EXPECT_TRUE(kw::placePreviewLabels(scene, fixedPitch()).empty());
}

// The notes never take more than two fifths of the pane, in whole lines.
TEST(PreviewNotesRect, AtMostTwoFifthsInWholeLines) {
    std::string notes;
    for (int i = 0; i < 20; ++i)
        notes += "Hinweis\n";
    const WidgetRect r = kw::previewNotesRect(notes, {0, 0, 600, 200}, 200, fixedPitch());
    EXPECT_DOUBLE_EQ(r.h, 5 * kLine); // 0.4 * 200 = 80 -> five lines of 14
    EXPECT_DOUBLE_EQ(r.y, 6);
}

} // namespace
