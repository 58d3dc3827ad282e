#include "app/WindowPlace.h"

#include <algorithm>
#include <cstdint>

namespace kw {
namespace {

// The length of the overlap of [a0, a1) and [b0, b1), 0 when they do not overlap.
int overlap(int a0, int a1, int b0, int b1) {
    return std::max(0, std::min(a1, b1) - std::max(a0, b0));
}

// The gap between [a0, a1) and [b0, b1) along one axis, 0 when they overlap or touch.
std::int64_t gap(int a0, int a1, int b0, int b1) {
    if (a1 <= b0) return std::int64_t{b0} - a1;
    if (b1 <= a0) return std::int64_t{a0} - b1;
    return 0;
}

std::int64_t squaredDistance(const ScreenRect &a, const ScreenRect &b) {
    const std::int64_t dx = gap(a.left, a.right(), b.left, b.right());
    const std::int64_t dy = gap(a.top, a.bottom(), b.top, b.bottom());
    return dx * dx + dy * dy;
}

// The start that puts [start, start + length) inside [lo, hi) with the least shift; lo when
// it does not fit.
int clampStart(int start, int length, int lo, int hi) {
    if (length >= hi - lo) return lo;
    return std::clamp(start, lo, hi - length);
}

} // namespace

bool placeIsVisible(const ScreenRect &window, const std::vector<ScreenRect> &screens) {
    const int needW = std::min(kMinVisibleWidth, window.width);
    const int needH = std::min(kMinVisibleHeight, window.height);
    return std::any_of(screens.begin(), screens.end(), [&](const ScreenRect &s) {
        const bool topOnScreen = window.top >= s.top && window.top < s.bottom();
        return topOnScreen && overlap(window.left, window.right(), s.left, s.right()) >= needW &&
               overlap(window.top, window.top + needH, s.top, s.bottom()) >= needH;
    });
}

ScreenRect placeOnScreen(const ScreenRect &window, const std::vector<ScreenRect> &screens) {
    if (screens.empty() || placeIsVisible(window, screens)) return window;
    const auto nearest = std::min_element(screens.begin(), screens.end(), [&](const auto &a, const auto &b) {
        return squaredDistance(window, a) < squaredDistance(window, b);
    });
    ScreenRect moved = window;
    moved.left = clampStart(window.left, window.width, nearest->left, nearest->right());
    moved.top = clampStart(window.top, window.height, nearest->top, nearest->bottom());
    return moved;
}

} // namespace kw
