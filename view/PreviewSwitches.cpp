/*
 * Builds the texts of the height and start view switches and sets groups of switches in rows, from
 * plain widths and without any toolkit.
 */
#include "view/PreviewSwitches.h"

#include <charconv>

namespace kw {

namespace {

// Whole factors as whole numbers, others with the digits they need ("2", "2.5"), never
// through the locale.
std::string factorText(double scale) {
    char buf[32];
    // to_chars writes no terminating zero, so the string is built from the range up to `end`.
    const auto end = std::to_chars(buf, buf + sizeof buf, scale).ptr;
    return {buf, end};
}

} // namespace

std::string heightSwitchText(double scale) {
    return "×" + factorText(scale);
}

std::string heightSwitchToolTip(double scale) {
    if (scale == 1) return "Höhen wie gebaut";
    return "Höhen " + factorText(scale) + "-fach überhöht";
}

std::string startViewToolTip(const std::string &key) {
    return "Zurück zur ersten Ansicht: von Südosten, die ganze Kreuzung im Bild (" + key + ")";
}

std::vector<WidgetRect> placeSwitchRows(const std::vector<std::vector<int>> &groups, std::size_t spacedFrom,
                                        int width, int &height) {
    std::vector<WidgetRect> out;
    int x = 0, y = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const auto &group = groups[g];
        if (group.empty()) continue;
        int groupWidth = 0;
        for (int w : group)
            groupWidth += w;
        const int gap = g >= spacedFrom && x > 0 ? PreviewAreaSizes::kGroupGap : 0;
        // With width 170 and a gap before the later groups, widths 100, 50 and 30 put the second
        // at 114..164 and the third on a new row, without its gap. The test for x > 0 keeps a
        // group wider than the row from leaving an empty row above it.
        if (x > 0 && x + gap + groupWidth > width) {
            x = 0;
            y += PreviewAreaSizes::kSwitchHeight;
        } else {
            x += gap;
        }
        for (int w : group) {
            out.push_back({static_cast<double>(x), static_cast<double>(y), static_cast<double>(w),
                           static_cast<double>(PreviewAreaSizes::kSwitchHeight)});
            x += w;
        }
    }
    height = y + PreviewAreaSizes::kSwitchHeight;
    return out;
}

} // namespace kw
