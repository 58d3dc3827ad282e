/*
 * Keeps the view as a target, a distance and two angles, and works out the eye, the matrices, the
 * projection to pixels and the picking rays from them on request, so no stored matrix can go
 * stale. Fitting reads the viewport's aspect, the scene box and the current direction, so these
 * have to be set first. The scene's radius scales the zoom limits and the depth planes. Two free
 * functions then intersect a picking ray with a triangle or a level plane.
 */
#include "view/OrbitCamera.h"

#include <glm/ext/matrix_transform.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kw {
namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

double halfFovY() {
    return OrbitCamera::kFovYDeg * kDegToRad / 2;
}

} // namespace

Vec3 normalized(Vec3 a) {
    const double l = length(a);
    return l > 0 ? a * (1 / l) : a;
}

void OrbitCamera::setViewport(int width, int height) {
    // A collapsed pane can report 0; at least 1 pixel keeps aspect() and unitsPerPixel() from
    // dividing by zero.
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

void OrbitCamera::setScene(const MeshBounds &bounds) {
    scene_ = bounds;
    const Vec3 half{(bounds.maxX - bounds.minX) / 2, (bounds.maxY - bounds.minY) / 2,
                    (bounds.maxZ - bounds.minZ) / 2};
    // Half the box's diagonal: a box of 6 x 0 x 8 gives 5, hence distances from 0.1 to 250. The
    // floor keeps the zoom limits apart and the near plane above 0 when the box is a single point.
    sceneRadius_ = std::max(length(half), 1e-3);
    clampDistance();
}

void OrbitCamera::fit() {
    std::vector<Vec3> corners;
    for (const double x : {scene_.minX, scene_.maxX})
        for (const double y : {scene_.minY, scene_.maxY})
            for (const double z : {scene_.minZ, scene_.maxZ})
                corners.push_back({x, y, z});
    fit(corners);
}

void OrbitCamera::fit(const std::vector<Vec3> &points, double atLeast) {
    target_ = {(scene_.minX + scene_.maxX) / 2, (scene_.minY + scene_.maxY) / 2,
               (scene_.minZ + scene_.maxZ) / 2};
    distance_ = std::max(atLeast, fitDistance(points));
    clampDistance();
}

double OrbitCamera::fitDistance(const std::vector<Vec3> &points) const {
    const Vec3 target{(scene_.minX + scene_.maxX) / 2, (scene_.minY + scene_.maxY) / 2,
                      (scene_.minZ + scene_.maxZ) / 2};
    // Seen from the current direction, each point asks for a distance at which it lies inside
    // the narrowed view (its offset from the middle over its depth within the view's
    // tangent); the farthest of these shows them all.
    const Vec3 forward = towardsEye() * -1.0;
    // The elevation limit of 89 degrees keeps forward off the vertical, where this cross product
    // would vanish.
    const Vec3 right = normalized(cross(forward, Vec3{0, 1, 0}));
    const Vec3 up = cross(right, forward);
    const double tanY = std::tan(halfFovY()) * kFitFill, tanX = tanY * aspect();
    double d = 0;
    for (const Vec3 &point : points) {
        const Vec3 p = point - target;
        const double depthBeyondTarget = dot(p, forward);
        // Solves |offset| / (distance + depth) <= tangent for the distance. With tanX 0.5, a point
        // 3 to the right at the target's depth asks for 6, and one 2 nearer to the eye asks for 8.
        // The last term keeps points in front of the eye even when they lie on the view's axis.
        // Without points the result is 0, which fit() raises to the lower zoom limit.
        d = std::max({d, std::fabs(dot(p, right)) / tanX - depthBeyondTarget,
                      std::fabs(dot(p, up)) / tanY - depthBeyondTarget,
                      0.01 * sceneRadius_ - depthBeyondTarget});
    }
    return d;
}

void OrbitCamera::reset() {
    setOrientation(kStartAzimuthDeg, kStartElevationDeg);
    fit();
}

void OrbitCamera::setOrientation(double azimuthDeg, double elevationDeg) {
    // fmod keeps the sign, so -30 stays -30 and needs the turn added below to become 330.
    azimuthDeg_ = std::fmod(azimuthDeg, 360.0);
    if (azimuthDeg_ < 0) azimuthDeg_ += 360.0;
    elevationDeg_ = std::clamp(elevationDeg, kMinElevationDeg, kMaxElevationDeg);
}

void OrbitCamera::setDistance(double d) {
    distance_ = d;
    clampDistance();
}

void OrbitCamera::clampDistance() {
    distance_ = std::clamp(distance_, kMinDistanceFactor * sceneRadius_, kMaxDistanceFactor * sceneRadius_);
}

void OrbitCamera::orbit(double dxPixels, double dyPixels) {
    setOrientation(azimuthDeg_ + dxPixels * kOrbitDegPerPixel, elevationDeg_ + dyPixels * kOrbitDegPerPixel);
}

Vec3 OrbitCamera::towardsEye() const {
    const double az = azimuthDeg_ * kDegToRad, el = elevationDeg_ * kDegToRad;
    // Compass bearing: 0 north (-z), 90 east (+x).
    return {std::cos(el) * std::sin(az), std::sin(el), -std::cos(el) * std::cos(az)};
}

Vec3 OrbitCamera::eye() const {
    return target_ + towardsEye() * distance_;
}

namespace {

// The camera's axes in world coordinates: right, up and forward (towards the target).
struct Axes {
    Vec3 right, up, forward;
};

// Builds the axes by the same steps as glm::lookAt, so rays and panning agree with viewMatrix().
// The up vector needs no normalizing, being the cross product of two perpendicular unit vectors.
Axes axesOf(Vec3 eye, Vec3 target) {
    const Vec3 f = normalized(target - eye);
    const Vec3 s = normalized(cross(f, Vec3{0, 1, 0}));
    return {s, cross(s, f), f};
}

} // namespace

Mat4 OrbitCamera::viewMatrix() const {
    return glm::lookAt(eye(), target_, Vec3{0, 1, 0});
}

double OrbitCamera::farPlane() const {
    const Vec3 centre{(scene_.minX + scene_.maxX) / 2, (scene_.minY + scene_.maxY) / 2,
                      (scene_.minZ + scene_.maxZ) / 2};
    // Measured from the scene's centre, not from the target, because panning moves the target away
    // from the scene. The box reaches at most one radius beyond its centre, so one more radius is
    // left as margin.
    return length(eye() - centre) + 2 * sceneRadius_;
}

double OrbitCamera::nearPlane() const {
    // As far out as the scene allows: the depth buffer's precision lies near the near plane.
    const double f = farPlane();
    // With radius 5 and the eye 50 from the centre, far is 60 and near is 40. At 8 from the
    // centre, far is 18 and the first term turns negative, so near becomes 18 / 2000 = 0.009; it
    // has to stay above 0.
    return std::max(f - 4 * sceneRadius_, f / 2000);
}

// OpenGL's perspective (depth -1 near .. 1 far), written out so that the figures are those
// of the view's own rule, not of a library's regrouped arithmetic.
Mat4 OrbitCamera::projectionMatrix() const {
    const double f = 1 / std::tan(halfFovY());
    const double n = nearPlane(), fa = farPlane();
    Mat4 p(0.0);
    p[0][0] = f / aspect();
    p[1][1] = f;
    p[2][2] = (fa + n) / (n - fa);
    // Makes the clip w the depth in front of the eye, which project() tests and divides by.
    p[2][3] = -1;
    p[3][2] = 2 * fa * n / (n - fa);
    return p;
}

std::optional<ScreenPoint> OrbitCamera::project(Vec3 p) const {
    const Mat4 vp = viewProjection();
    double clip[4];
    for (int r = 0; r < 4; ++r)
        clip[r] = vp[0][r] * p.x + vp[1][r] * p.y + vp[2][r] * p.z + vp[3][r];
    // Has to come before the division: a negative w would mirror a point behind the eye into the
    // picture. Points beside the viewport still get a result, with pixels outside it.
    if (clip[3] <= 1e-12) return std::nullopt;
    const double nx = clip[0] / clip[3], ny = clip[1] / clip[3], nz = clip[2] / clip[3];
    return ScreenPoint{(nx + 1) / 2 * width_, (1 - ny) / 2 * height_, (nz + 1) / 2};
}

Ray OrbitCamera::rayThrough(double x, double y) const {
    const Vec3 e = eye();
    const Axes a = axesOf(e, target_);
    const double t = std::tan(halfFovY());
    // The inverse of project(): pixel to offset from the middle at depth 1, where forward has the
    // factor 1. In a pane 800 wide, x = 400 gives 0 and x = 800 gives the right edge.
    const double cx = (2 * x / width_ - 1) * t * aspect();
    const double cy = (1 - 2 * y / height_) * t;
    return {e, normalized(a.right * cx + a.up * cy + a.forward)};
}

double OrbitCamera::unitsPerPixel() const {
    return 2 * distance_ * std::tan(halfFovY()) / height_;
}

void OrbitCamera::pan(double dxPixels, double dyPixels) {
    const Axes a = axesOf(eye(), target_);
    const double u = unitsPerPixel();
    // The target moves against the mouse horizontally, so the scene follows it; pixel y runs down,
    // which turns the sign for up. The eye comes along because eye() is derived from the target.
    target_ = target_ - a.right * (dxPixels * u) + a.up * (dyPixels * u);
}

double OrbitCamera::zoomAbout(Vec3 point, double factor) {
    // Written as a negation so that NaN is refused too; 1 reports that nothing was zoomed.
    if (!(factor > 0)) return 1;
    const double before = distance_;
    setDistance(distance_ / factor);
    // Eye and target shrink towards `point` by the same ratio; the direction of view stays,
    // so `point` stays on the same pixel.
    const double ratio = distance_ / before;
    target_ = point + (target_ - point) * ratio;
    return before / distance_;
}

std::optional<double> rayHitsTriangle(const Ray &ray, Vec3 a, Vec3 b, Vec3 c) {
    // Möller–Trumbore, without culling either side.
    const Vec3 e1 = b - a, e2 = c - a;
    const Vec3 p = cross(ray.direction, e2);
    const double det = dot(e1, p);
    const double scale = length(e1) * length(e2);
    // The bound grows with the edge lengths, so a small triangle is not mistaken for one without
    // area. Rays parallel to the triangle's plane and NaN also end here.
    if (!(std::fabs(det) > 1e-12 * scale)) return std::nullopt;
    const double inv = 1 / det;
    const Vec3 s = ray.origin - a;
    const double u = dot(s, p) * inv;
    // u and v are the weights of b and c; a hit needs both at least 0 and their sum at most 1.
    if (u < 0 || u > 1) return std::nullopt;
    const Vec3 q = cross(s, e1);
    const double v = dot(ray.direction, q) * inv;
    if (v < 0 || u + v > 1) return std::nullopt;
    const double t = dot(e2, q) * inv;
    if (t <= 0) return std::nullopt;
    return t;
}

std::optional<Vec3> rayHitsLevel(const Ray &ray, double y) {
    // A ray this close to level would meet the plane at a huge distance or not at all.
    if (std::fabs(ray.direction.y) < 1e-12) return std::nullopt;
    const double t = (y - ray.origin.y) / ray.direction.y;
    if (t <= 0) return std::nullopt;
    return ray.origin + ray.direction * t;
}

} // namespace kw
