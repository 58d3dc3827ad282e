// The numbered arrows out of the branch ends, the same in both pictures: a shaft from the
// branch end, a head at its tip and the number's disc beyond it, in widget pixels (x right,
// y down). Only the painting and the number's text are the toolkit's.
#pragma once

#include "view/OrbitCamera.h"
#include "view/Scene3D.h"

#include <vector>

namespace kw {

// Pixels: the shaft with the head, the head's length and half width, the number's disc.
inline constexpr double kArrowLength = 28;
inline constexpr double kArrowHeadLength = 8;
inline constexpr double kArrowHeadHalfWidth = 4.5;
inline constexpr double kArrowLabelRadius = 9;
// The disc's centre lies this far beyond the tip, plus its radius.
inline constexpr double kArrowLabelGap = 3;

// A point of the widget, in pixels.
struct WidgetPoint {
    double x = 0, y = 0;
};

struct ArrowMark {
    int branch = 0; // 1..n
    WidgetPoint from, tip, headLeft, headRight;
    WidgetPoint label;     // centre of the number's disc
    WidgetPoint direction; // of the shaft on the screen, unit length
};

// An arrow's head alone: the tip and the two back corners.
struct ArrowHead {
    WidgetPoint tip, left, right;
};

// The head of kArrowHeadLength centred on `at`, pointing along the unit direction
// (dirX, dirY) on the screen: how a connector shows its direction of travel.
ArrowHead centredArrowHead(WidgetPoint at, double dirX, double dirY);

// The arrow of the top view from the widget point `from` along the unit direction
// (dirX, dirY) on the screen.
ArrowMark topViewArrow(int branch, WidgetPoint from, double dirX, double dirY);

// Pixels a fitted view keeps free between the arrows' numbers and its edges.
inline constexpr double kFitMargin = 6;

// Fits `camera` to the scene's drawn points and its arrows with their numbers, seen from the
// current direction: every number's disc lies inside the view, kFitMargin clear of its
// edges. The arrows keep their size in pixels, so the fit is found in a few rounds.
void fitWithArrows(OrbitCamera &camera, const Scene3D &scene);

// The arrows of `scene` as `camera` shows them, lying on the ground at the branch ends as if
// painted there and seen in perspective; sized at the target's depth. An arrow with a point
// behind the eye is left out.
std::vector<ArrowMark> sceneArrows(const Scene3D &scene, const OrbitCamera &camera);

// The heads on the connectors of `scene` as `camera` shows them, pointing the way the traffic
// goes there; one whose place is behind the eye is left out.
std::vector<ArrowHead> sceneConnectorHeads(const Scene3D &scene, const OrbitCamera &camera);

} // namespace kw
