#include "view/Arrows.h"

#include <cmath>

namespace kw {
namespace {

ArrowHead headAt(WidgetPoint tip, double dirX, double dirY) {
    const double sideX = -dirY, sideY = dirX;
    return {tip,
            {tip.x - dirX * kArrowHeadLength + sideX * kArrowHeadHalfWidth,
             tip.y - dirY * kArrowHeadLength + sideY * kArrowHeadHalfWidth},
            {tip.x - dirX * kArrowHeadLength - sideX * kArrowHeadHalfWidth,
             tip.y - dirY * kArrowHeadLength - sideY * kArrowHeadHalfWidth}};
}

} // namespace

ArrowHead centredArrowHead(WidgetPoint at, double dirX, double dirY) {
    return headAt({at.x + dirX * kArrowHeadLength / 2, at.y + dirY * kArrowHeadLength / 2}, dirX, dirY);
}

ArrowMark topViewArrow(int branch, WidgetPoint from, double dirX, double dirY) {
    ArrowMark m;
    m.branch = branch;
    m.from = from;
    const ArrowHead head = headAt({from.x + dirX * kArrowLength, from.y + dirY * kArrowLength}, dirX, dirY);
    m.tip = head.tip;
    m.headLeft = head.left;
    m.headRight = head.right;
    const double toLabel = kArrowLength + kArrowLabelRadius + kArrowLabelGap;
    m.label = {from.x + dirX * toLabel, from.y + dirY * toLabel};
    m.direction = {dirX, dirY};
    return m;
}

std::vector<ArrowMark> sceneArrows(const Scene3D &scene, const OrbitCamera &camera) {
    std::vector<ArrowMark> marks;
    const double unit = camera.unitsPerPixel();
    for (const SceneArrow &a : scene.arrows) {
        const Vec3 side{-a.direction.z, 0, a.direction.x};
        const Vec3 tip = a.at + a.direction * (kArrowLength * unit);
        const Vec3 back = tip - a.direction * (kArrowHeadLength * unit);
        const Vec3 label = tip + a.direction * ((kArrowLabelRadius + kArrowLabelGap) * unit);
        const auto from = camera.project(a.at), to = camera.project(tip);
        const auto left = camera.project(back + side * (kArrowHeadHalfWidth * unit));
        const auto right = camera.project(back - side * (kArrowHeadHalfWidth * unit));
        const auto centre = camera.project(label);
        if (!from || !to || !left || !right || !centre) continue;
        const double shaft = std::hypot(to->x - from->x, to->y - from->y);
        const WidgetPoint direction =
            shaft > 0 ? WidgetPoint{(to->x - from->x) / shaft, (to->y - from->y) / shaft} : WidgetPoint{};
        marks.push_back({a.branch,
                         {from->x, from->y},
                         {to->x, to->y},
                         {left->x, left->y},
                         {right->x, right->y},
                         {centre->x, centre->y},
                         direction});
    }
    return marks;
}

std::vector<ArrowHead> sceneConnectorHeads(const Scene3D &scene, const OrbitCamera &camera) {
    std::vector<ArrowHead> heads;
    const double unit = camera.unitsPerPixel();
    for (const SceneHeading &h : scene.connectorHeadings) {
        const auto at = camera.project(h.at),
                   ahead = camera.project(h.at + h.direction * (kArrowHeadLength * unit));
        if (!at || !ahead) continue;
        const double dx = ahead->x - at->x, dy = ahead->y - at->y;
        const double shaft = std::hypot(dx, dy);
        // Seen along its direction, a head has no direction on the screen to show.
        if (!(shaft > 1e-9)) continue;
        heads.push_back(centredArrowHead({at->x, at->y}, dx / shaft, dy / shaft));
    }
    return heads;
}

} // namespace kw
