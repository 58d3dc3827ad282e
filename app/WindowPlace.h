// Where the window opens: the place stored in the settings file when a user can see and grab
// the window there, else the nearest place on the nearest screen. Plain rectangles in the
// desktop's pixel coordinates, so that the rule is tested without any screen.
#pragma once

#include <vector>

namespace kw {

struct ScreenRect {
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width; }  // one past the last column
    int bottom() const { return top + height; } // one past the last row
    bool operator==(const ScreenRect &) const = default;
};

// How much of the window must lie on one screen for the user to see and move it: a strip
// of this size (or the whole window, when it is smaller) at its top edge, where the title
// bar is.
inline constexpr int kMinVisibleWidth = 100;
inline constexpr int kMinVisibleHeight = 30;

// Whether `window` can be seen and grabbed on one of `screens` (their usable areas): its
// top edge lies on that screen, and so does a strip of kMinVisibleWidth x kMinVisibleHeight
// of its top.
bool placeIsVisible(const ScreenRect &window, const std::vector<ScreenRect> &screens);

// `window` unchanged when it is visible or there is no screen; otherwise moved (not resized)
// onto the screen nearest to it, as little as possible, so that it lies wholly on that
// screen, or with its top-left corner at the screen's when it is larger than the screen.
// Nearest is the least distance between the two rectangles; the first screen wins a tie.
ScreenRect placeOnScreen(const ScreenRect &window, const std::vector<ScreenRect> &screens);

} // namespace kw
