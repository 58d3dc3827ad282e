/*
 * Puts one square per arrow into the pane: at the arrow's own spot, else a few steps back along
 * it, else on rings around the spot. Each chosen square joins the taken ones, so earlier arrows
 * win and the input order decides the outcome.
 */
#include "view/Labels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kw {
namespace {

// The edges of one side of a rectangle; equal when it has no extent.
struct Edges {
    double low, high;
};
// A negative extent runs backwards: at 10 with extent -4 the edges are 6 and 10.
Edges edges(double at, double extent) {
    Edges e{at, at};
    if (extent < 0)
        e.low += extent;
    else
        e.high += extent;
    return e;
}

} // namespace

bool WidgetRect::intersects(const WidgetRect &o) const {
    const Edges x1 = edges(x, w), x2 = edges(o.x, o.w), y1 = edges(y, h), y2 = edges(o.y, o.h);
    // Without this test a rectangle of width 0 lying inside another would pass the strict
    // comparisons below.
    if (x1.low == x1.high || x2.low == x2.high || y1.low == y1.high || y2.low == y2.high) return false;
    return x1.low < x2.high && x2.low < x1.high && y1.low < y2.high && y2.low < y1.high;
}

std::vector<WidgetRect> placeBranchLabels(const std::vector<ArrowMark> &arrows, const WidgetRect &pane,
                                          LabelDisc disc, std::vector<WidgetRect> taken) {
    const double radius = disc.radius, gap = disc.gap;
    std::vector<WidgetRect> placed;
    const double d = 2 * radius;
    // This also keeps std::clamp below valid, whose lower bound must not exceed its upper one.
    if (pane.w < d || pane.h < d) return placed;
    auto square = [&](WidgetPoint c) {
        c.x = std::clamp(c.x, pane.left() + radius, pane.right() - radius);
        c.y = std::clamp(c.y, pane.top() + radius, pane.bottom() - radius);
        return WidgetRect{c.x - radius, c.y - radius, d, d};
    };
    auto free = [&taken, gap](const WidgetRect &r) {
        return std::none_of(taken.begin(), taken.end(), [&](const WidgetRect &o) {
            // Only the taken one grows, so squares exactly the gap apart do not collide.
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
            // Tries lie about 6 pixels apart: ring 12 gives 75.4 / 6, so 12 steps; ring 4 takes
            // the minimum of 8.
            const int steps = std::max(8, static_cast<int>(ring * 2 * std::numbers::pi / 6));
            for (int k = 0; k < steps && !found; ++k) {
                const double angle = 2 * std::numbers::pi * k / steps;
                const WidgetRect r =
                    square({centre.x + std::cos(angle) * ring, centre.y + std::sin(angle) * ring});
                if ((found = free(r))) best = r;
            }
        }
        // With nothing free, best is still the first, clamped spot, so results stay index for
        // index with the arrows.
        placed.push_back(best);
        taken.push_back(best);
    }
    return placed;
}

} // namespace kw
