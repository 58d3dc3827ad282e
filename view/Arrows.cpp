#include "view/Arrows.h"

#include <cmath>

namespace kw {
namespace {

// The direction must have unit length, or the head is scaled with it. A tip at (28, 0) pointing
// along (1, 0) gives back corners (20, 4.5) and (20, -4.5).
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
    // The tip goes half a head length, 4 pixels, ahead of `at`, so the back edge lies 4 pixels
    // behind it.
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
    // 28 + 9 + 3 = 40 pixels from the branch end to the disc's centre.
    const double toLabel = kArrowLength + kArrowLabelRadius + kArrowLabelGap;
    m.label = {from.x + dirX * toLabel, from.y + dirY * toLabel};
    m.direction = {dirX, dirY};
    return m;
}

std::vector<ArrowMark> sceneArrows(const Scene3D &scene, const OrbitCamera &camera) {
    std::vector<ArrowMark> marks;
    const double unit = camera.unitsPerPixel();
    for (const SceneArrow &a : scene.arrows) {
        // The direction turned a quarter within the ground plane, so the head lies flat; its
        // length equals the direction's only while that has no y part.
        const Vec3 side{-a.direction.z, 0, a.direction.x};
        const Vec3 tip = a.at + a.direction * (kArrowLength * unit);
        const Vec3 back = tip - a.direction * (kArrowHeadLength * unit);
        const Vec3 label = tip + a.direction * ((kArrowLabelRadius + kArrowLabelGap) * unit);
        const auto from = camera.project(a.at), to = camera.project(tip);
        const auto left = camera.project(back + side * (kArrowHeadHalfWidth * unit));
        const auto right = camera.project(back - side * (kArrowHeadHalfWidth * unit));
        const auto centre = camera.project(label);
        // One point that fails to project drops the whole arrow, so the result can be shorter than
        // `scene.arrows`; match marks by `branch`, not by index.
        if (!from || !to || !left || !right || !centre) continue;
        const double shaft = std::hypot(to->x - from->x, to->y - from->y);
        // An arrow seen end-on has no length on the screen; its direction stays (0, 0) instead of
        // dividing by zero.
        const WidgetPoint direction =
            shaft > 0 ? WidgetPoint{(to->x - from->x) / shaft, (to->y - from->y) / shaft} : WidgetPoint{};
        // Positional initialisation: the order must follow the members of `ArrowMark`.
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

void fitWithArrows(OrbitCamera &camera, const Scene3D &scene) {
    // The rounds below change the distance, not the direction: what the scene's points ask
    // for (tens of thousands of them in a fine crossing) is measured once.
    const double forScene = camera.fitDistance(scene.fitPoints);
    camera.fit({}, forScene);
    if (scene.arrows.empty()) return;
    // Out along the arrow to the far side of its number's disc, and to either side of the disc.
    const double reach = kArrowLength + kArrowLabelGap + 2 * kArrowLabelRadius + kFitMargin;
    const double toLabel = kArrowLength + kArrowLabelGap + kArrowLabelRadius;
    const double across = kArrowLabelRadius + kFitMargin;
    std::vector<Vec3> points;
    // Each round sizes the arrows at the distance the last one found; the farther the camera,
    // the longer the arrows, so the distance only grows and settles within a few rounds.
    for (int round = 0; round < 4; ++round) {
        const double unit = camera.unitsPerPixel();
        points.clear();
        for (const SceneArrow &a : scene.arrows) {
            const Vec3 side{-a.direction.z, 0, a.direction.x};
            const Vec3 label = a.at + a.direction * (toLabel * unit);
            points.push_back(a.at + a.direction * (reach * unit));
            points.push_back(label + side * (across * unit));
            points.push_back(label - side * (across * unit));
            points.push_back(label + Vec3{0, across * unit, 0});
            points.push_back(label - Vec3{0, across * unit, 0});
        }
        camera.fit(points, forScene);
    }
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
        // Only the direction comes from the projection; the head keeps its full pixel size,
        // whereas those of `sceneArrows` are foreshortened.
        heads.push_back(centredArrowHead({at->x, at->y}, dx / shaft, dy / shaft));
    }
    return heads;
}

} // namespace kw
