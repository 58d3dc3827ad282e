#include "view/Labels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kw {
namespace {

// The edges of one side of a rectangle, the lower first; equal when it has no extent.
void span(double at, double extent, double &low, double &high) {
    low = high = at;
    if (extent < 0)
        low += extent;
    else
        high += extent;
}

} // namespace

bool WidgetRect::intersects(const WidgetRect &o) const {
    double l1 = 0, r1 = 0, l2 = 0, r2 = 0, t1 = 0, b1 = 0, t2 = 0, b2 = 0;
    span(x, w, l1, r1);
    span(o.x, o.w, l2, r2);
    span(y, h, t1, b1);
    span(o.y, o.h, t2, b2);
    if (l1 == r1 || l2 == r2 || t1 == b1 || t2 == b2) return false;
    return l1 < r2 && l2 < r1 && t1 < b2 && t2 < b1;
}

std::vector<WidgetRect> placeBranchLabels(const std::vector<ArrowMark> &arrows, const WidgetRect &pane,
                                          double radius, double gap, std::vector<WidgetRect> taken) {
    std::vector<WidgetRect> placed;
    const double d = 2 * radius;
    if (pane.w < d || pane.h < d) return placed;
    auto square = [&](WidgetPoint c) {
        c.x = std::clamp(c.x, pane.left() + radius, pane.right() - radius);
        c.y = std::clamp(c.y, pane.top() + radius, pane.bottom() - radius);
        return WidgetRect{c.x - radius, c.y - radius, d, d};
    };
    auto free = [&taken, gap](const WidgetRect &r) {
        return std::none_of(taken.begin(), taken.end(), [&](const WidgetRect &o) {
            return r.intersects(o.adjusted(-gap, -gap, gap, gap));
        });
    };
    const double farthest = std::hypot(pane.w, pane.h);
    for (const ArrowMark &a : arrows) {
        const double dirX = a.direction.x, dirY = a.direction.y;
        const WidgetPoint want = a.label;
        WidgetRect best = square(want);
        bool found = free(best);
        for (double back = 4; !found && back <= kArrowLength + d; back += 4) {
            const WidgetRect r = square({want.x - dirX * back, want.y - dirY * back});
            if ((found = free(r))) best = r;
        }
        const WidgetPoint centre = square(want).center();
        for (double ring = 4; !found && ring <= farthest; ring += 4) {
            const int steps = std::max(8, static_cast<int>(ring * 2 * std::numbers::pi / 6));
            for (int k = 0; k < steps && !found; ++k) {
                const double angle = 2 * std::numbers::pi * k / steps;
                const WidgetRect r =
                    square({centre.x + std::cos(angle) * ring, centre.y + std::sin(angle) * ring});
                if ((found = free(r))) best = r;
            }
        }
        placed.push_back(best);
        taken.push_back(best);
    }
    return placed;
}

} // namespace kw
