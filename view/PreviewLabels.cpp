/*
 * Places the texts over the top view so that earlier labels limit later ones. The bottom row comes
 * first; its top edge then bounds the message, or else the notes, and the rectangles placed so far
 * are handed on as taken when the branch discs are set. Text sizes come only from the caller's
 * TextMeasure, and no state outlives a call.
 */
#include "view/PreviewLabels.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace kw {
namespace {

// The shared part of two rectangles, by the toolkits' rule: nothing (an empty rectangle at
// the origin) when either has no extent or they share no area.
WidgetRect intersected(const WidgetRect &a, const WidgetRect &b) {
    struct Span {
        double low, high;
    };
    auto span = [](double at, double extent) {
        return extent < 0 ? Span{at + extent, at} : Span{at, at + extent};
    };
    const Span x1 = span(a.x, a.w), x2 = span(b.x, b.w), y1 = span(a.y, a.h), y2 = span(b.y, b.h);
    // The equality tests catch a span without extent inside the other, such as 5..5 in 0..10,
    // which the overlap tests would let through.
    if (x1.low == x1.high || x2.low == x2.high || x1.low >= x2.high || x2.low >= x1.high) return {};
    if (y1.low == y1.high || y2.low == y2.high || y1.low >= y2.high || y2.low >= y1.high) return {};
    const double left = std::max(x1.low, x2.low), top = std::max(y1.low, y2.low);
    return {left, top, std::min(x1.high, x2.high) - left, std::min(y1.high, y2.high) - top};
}

// A round length with a decimal comma and as many decimals as it needs.
std::string germanNumber(double x) {
    // 0.05 gives ceil(1.301) = 2 decimals, "0,05". The 1e-9 absorbs rounding in the logarithm that
    // could otherwise turn 0.1 into "0,10".
    const int decimals = x >= 1 ? 0 : static_cast<int>(std::ceil(-std::log10(x) - 1e-9));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, x);
    std::string s = buf;
    std::replace(s.begin(), s.end(), '.', ',');
    return s;
}

WidgetRect paneInside(const PreviewLabelScene &scene) {
    return WidgetRect{0, 0, scene.width, scene.height}.adjusted(kPreviewLabelEdge, kPreviewLabelEdge,
                                                                -kPreviewLabelEdge, -kPreviewLabelEdge);
}

// The bottom row: the scale bar on the left, the busy note on the right (above the bar
// where the pane is too narrow for both).
void placeBottomRow(const PreviewLabelScene &scene, const TextMeasure &measure,
                    std::vector<PreviewLabel> &out) {
    const WidgetRect pane = paneInside(scene);
    if (scene.hasPicture) {
        const ScaleBarLength bar = scaleBarLength(scene.scale, scene.width);
        if (bar.pixels > 0) {
            const WidgetRect t = measure.lineSize(bar.text, LabelFont::Normal);
            // Bar, space, text and the halo on both sides: a 60 pixel bar with a 30 pixel text
            // asks for 101.
            const double w = bar.pixels + 6 + t.w + 2 * kScaleBarHalo;
            const double h = std::max(t.h, 8.0) + 2 * kScaleBarHalo;
            out.push_back({PreviewLabel::Kind::ScaleBar,
                           bar.text,
                           {pane.left() + 6, pane.bottom() - 4 - h, std::min(w, pane.w - 6), h}});
        }
    }
    if (scene.computing) {
        const WidgetRect t = measure.lineSize(kMsgComputing, LabelFont::Normal).adjusted(-5, -3, 5, 3);
        WidgetRect r{pane.right() - 4 - t.w, pane.bottom() - 4 - t.h, t.w, t.h};
        // The list holds at most the scale bar here. Its rectangle is grown by the gap for the
        // test, and the note moves up one pixel more than the gap.
        for (const PreviewLabel &l : out)
            if (r.intersects(l.rect.adjusted(-kPreviewLabelGap, -kPreviewLabelGap, kPreviewLabelGap,
                                             kPreviewLabelGap)))
                r.y = l.rect.top() - kPreviewLabelGap - 1 - r.h;
        r.y = std::max(r.top(), pane.top());
        out.push_back({PreviewLabel::Kind::Busy, kMsgComputing, r});
    }
}

} // namespace

ScaleBarLength scaleBarLength(double scale, double paneWidth) {
    ScaleBarLength bar;
    // Negated so that NaN is refused along with zero and negative scales; the target is tested the
    // same way, and must also be finite for the logarithm.
    if (!(scale > 0)) return bar;
    const double target = std::min(100.0, paneWidth / 3.0) / scale;
    if (!(target > 0) || !std::isfinite(target)) return bar;
    // At 30 pixels per metre in a pane 600 wide the target is 100 / 30 = 3.33 m: the power is 1, 2
    // fits and 5 does not, so the bar is 2 m and 60 pixels. The factors rise, so the last one that
    // fits is the longest.
    const double pow10 = std::pow(10.0, std::floor(std::log10(target)));
    double metres = pow10;
    for (double f : {2.0, 5.0})
        if (f * pow10 <= target) metres = f * pow10;
    bar.metres = metres;
    bar.pixels = metres * scale;
    bar.text = germanNumber(metres) + " m";
    return bar;
}

WidgetRect previewNotesRect(const std::string &notes, const WidgetRect &pane, double maxBottom,
                            const TextMeasure &measure) {
    const double line = measure.lineSpacing(LabelFont::Normal);
    const double top = kPreviewLabelEdge + 3;
    // One line is granted even where `maxBottom` leaves less; placePreviewLabels then drops the
    // notes. A pane 300 high with 16 pixel lines has room for 120, and longer text is cut to 7
    // lines, 112 pixels.
    const double room = std::max(line, std::min(maxBottom - top, std::max(line, 0.4 * pane.h)));
    const WidgetRect area{kPreviewLabelEdge + 8, top,
                          std::max(40.0, pane.w - 2 * (kPreviewLabelEdge + 4) - 8), room};
    WidgetRect text = measure.wrapped(area, notes, LabelFont::Normal, false);
    if (text.h > room) text.h = std::floor(room / line) * line;
    text.w = std::min(text.w, area.w);
    return text;
}

std::vector<PreviewLabel> placePreviewLabels(const PreviewLabelScene &scene, const TextMeasure &measure) {
    std::vector<PreviewLabel> out;
    const WidgetRect pane = paneInside(scene);
    placeBottomRow(scene, measure, out);
    double bottomRowTop = pane.bottom();
    for (const PreviewLabel &l : out)
        bottomRowTop = std::min(bottomRowTop, l.rect.top());
    const double above = bottomRowTop - kPreviewLabelGap - 1;
    if (!scene.hasPicture) {
        if (!scene.message.empty()) {
            const WidgetRect area =
                intersected(WidgetRect{0, 0, scene.width, scene.height}.adjusted(16, 16, -16, 0),
                            {pane.left(), pane.top(), pane.w, std::max(0.0, above - pane.top())});
            const WidgetRect r = measure.wrapped(area, scene.message, LabelFont::Message, true);
            out.push_back({PreviewLabel::Kind::Message, scene.message, intersected(r, area)});
        }
        return out;
    }
    if (!scene.notes.empty()) {
        // The light box reaches 3 pixels below the text, so the text itself must end that much
        // higher.
        const WidgetRect r =
            intersected(previewNotesRect(scene.notes, {0, 0, scene.width, scene.height}, above - 3, measure)
                            .adjusted(-4, -3, 4, 3),
                        pane);
        if (r.bottom() <= above) out.push_back({PreviewLabel::Kind::Notes, scene.notes, r});
    }
    // Each number where its arrow points, else the nearest free spot.
    std::vector<WidgetRect> taken;
    taken.reserve(out.size());
    for (const PreviewLabel &l : out)
        taken.push_back(l.rect);
    // Disc i is paired with arrow i below, so the result must keep the order of the arrows.
    const std::vector<WidgetRect> discs =
        placeBranchLabels(scene.arrows, pane, {kBranchBadgeRadius, kPreviewLabelGap}, std::move(taken));
    for (std::size_t i = 0; i < discs.size(); ++i)
        out.push_back({PreviewLabel::Kind::Branch, std::to_string(scene.arrows[i].branch), discs[i]});
    return out;
}

} // namespace kw
