// Where the top view's branch numbers stand: each where its arrow points, or, where that
// spot lies outside the pane or on another label, the nearest free spot inside the pane.
// Needs no font: a number's disc is a square of known size.
#pragma once

#include "view/Arrows.h"

#include <vector>

namespace kw {

// A rectangle of the widget in pixels: left, top, width, height. It follows the toolkits'
// own rule for rectangles (right = x + w), so that places come out alike to the bit.
struct WidgetRect {
    double x = 0, y = 0, w = 0, h = 0;
    double left() const { return x; }
    double top() const { return y; }
    double right() const { return x + w; }
    double bottom() const { return y + h; }
    WidgetPoint center() const { return {x + w / 2, y + h / 2}; }
    WidgetRect adjusted(double dx1, double dy1, double dx2, double dy2) const {
        return {x + dx1, y + dy1, w + dx2 - dx1, h + dy2 - dy1};
    }
    // A shared area, not only a shared edge; a rectangle without area meets nothing.
    bool intersects(const WidgetRect &o) const;
};

// A number's disc and the room it keeps around itself, in pixels.
struct LabelDisc {
    double radius = 0;
    double gap = 0; // to any other label
};

// The discs of the numbers (squares of side 2 · radius) for `arrows`, in their order,
// inside `pane`, each at least the gap away from `taken` and from the discs placed before it.
// A disc that cannot stand where its arrow points is tried first back along the arrow, then
// on rings around that spot. None when the pane is smaller than one disc.
std::vector<WidgetRect> placeBranchLabels(const std::vector<ArrowMark> &arrows, const WidgetRect &pane,
                                          LabelDisc disc, std::vector<WidgetRect> taken);

} // namespace kw
