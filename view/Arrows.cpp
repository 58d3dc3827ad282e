#include "view/Arrows.h"

#include <cmath>

namespace kw {

ArrowMark topViewArrow(int branch, WidgetPoint from, double dirX, double dirY) {
    ArrowMark m;
    m.branch = branch;
    m.from = from;
    m.tip = {from.x + dirX * kArrowLength, from.y + dirY * kArrowLength};
    const double sideX = -dirY, sideY = dirX;
    m.headLeft = {m.tip.x - dirX * kArrowHeadLength + sideX * kArrowHeadHalfWidth,
                  m.tip.y - dirY * kArrowHeadLength + sideY * kArrowHeadHalfWidth};
    m.headRight = {m.tip.x - dirX * kArrowHeadLength - sideX * kArrowHeadHalfWidth,
                   m.tip.y - dirY * kArrowHeadLength - sideY * kArrowHeadHalfWidth};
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

} // namespace kw
