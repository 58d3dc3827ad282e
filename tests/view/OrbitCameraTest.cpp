// The 3D view's camera without a screen: where known points appear, the ray back through a
// pixel, the first view, fitting a scene, the orbit limits, zoom about a point and panning.
#include "view/OrbitCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using kw::MeshBounds;
using kw::OrbitCamera;
using kw::Vec3;

constexpr double kDeg = std::numbers::pi / 180;

MeshBounds box(double x0, double x1, double y0, double y1, double z0, double z1) {
    MeshBounds b;
    b.minX = x0, b.maxX = x1, b.minY = y0, b.maxY = y1, b.minZ = z0, b.maxZ = z1;
    return b;
}

std::vector<Vec3> corners(const MeshBounds &b) {
    std::vector<Vec3> c;
    for (double x : {b.minX, b.maxX})
        for (double y : {b.minY, b.maxY})
            for (double z : {b.minZ, b.maxZ})
                c.push_back({x, y, z});
    return c;
}

// A camera on a 200 × 100 viewport looking at the origin from `distance`.
OrbitCamera cameraAt(double azimuth, double elevation, double distance) {
    OrbitCamera cam;
    cam.setViewport(200, 100);
    cam.setScene(box(-20, 20, -2, 2, -20, 20));
    cam.setOrientation(azimuth, elevation);
    cam.setTarget({0, 0, 0});
    cam.setDistance(distance);
    return cam;
}

double distanceToRay(const kw::Ray &ray, Vec3 p) {
    const Vec3 d = p - ray.origin;
    return kw::length(d - ray.direction * kw::dot(d, ray.direction));
}

// A point's place worked out by hand: the camera looks from the south (azimuth 180) at the
// origin, so east (+x) is to the right and the point's depth along the view is known.
struct KnownPoint {
    const char *name;
    double elevation;
    Vec3 point;
    double rightOfCentre; // camera-space x
    double upFromCentre;  // camera-space y
    double depth;         // distance along the view direction
};

class CameraProjection : public ::testing::TestWithParam<KnownPoint> {};

TEST_P(CameraProjection, PutsAKnownPointWhereTheGeometrySays) {
    const KnownPoint k = GetParam();
    const double distance = 50;
    const OrbitCamera cam = cameraAt(180, k.elevation, distance);
    const auto sp = cam.project(k.point);
    ASSERT_TRUE(sp.has_value());
    const double f = 1 / std::tan(OrbitCamera::kFovYDeg * kDeg / 2);
    const double aspect = 2.0;
    const double d = k.depth < 0 ? distance : k.depth;
    EXPECT_NEAR(sp->x, 100 + 100 * (k.rightOfCentre * f / aspect / d), 1e-9);
    EXPECT_NEAR(sp->y, 50 - 50 * (k.upFromCentre * f / d), 1e-9);
    EXPECT_GT(sp->depth, 0);
    EXPECT_LT(sp->depth, 1);
}

const double kSin30 = 0.5, kCos30 = std::sqrt(3.0) / 2;

INSTANTIATE_TEST_SUITE_P(
    Points, CameraProjection,
    ::testing::Values(KnownPoint{"TargetInTheMiddle", 40, {0, 0, 0}, 0, 0, -1},
                      KnownPoint{"EastIsRight", 40, {5, 0, 0}, 5, 0, -1},
                      KnownPoint{"WestIsLeft", 60, {-8, 0, 0}, -8, 0, -1},
                      // Straight up from the target: up on the screen by h·cos(el), nearer by h·sin(el).
                      KnownPoint{"AboveTheTarget", 30, {0, 4, 0}, 0, 4 * kCos30, 50 - 4 * kSin30},
                      // North of the target (away from the eye): up by d·sin(el), farther by d·cos(el).
                      KnownPoint{"NorthIsUpAndFarther", 30, {0, 0, -6}, 0, 6 * kSin30, 50 + 6 * kCos30},
                      KnownPoint{"SouthEastCorner", 30, {3, 0, 6}, 3, -6 * kSin30, 50 - 6 * kCos30}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OrbitCamera, RayThroughAPixelPassesThroughThePointSeenThere) {
    OrbitCamera cam = cameraAt(135, 40, 60);
    cam.pan(13, -7);
    for (const Vec3 &p : {Vec3{0, 0, 0}, Vec3{12, 3, -7}, Vec3{-15, -1, 18}, Vec3{4, 9, 4}}) {
        const auto sp = cam.project(p);
        ASSERT_TRUE(sp.has_value());
        const kw::Ray ray = cam.rayThrough(sp->x, sp->y);
        EXPECT_NEAR(distanceToRay(ray, p), 0, 1e-9) << p.x << " " << p.y << " " << p.z;
        EXPECT_NEAR(kw::length(ray.direction), 1, 1e-12);
    }
}

TEST(OrbitCamera, PointsBehindTheEyeAreNotProjected) {
    const OrbitCamera cam = cameraAt(180, 40, 30);
    const Vec3 behind = cam.eye() + (cam.eye() - cam.target()) * 0.5;
    EXPECT_FALSE(cam.project(behind).has_value());
}

TEST(OrbitCamera, StartsLookingDownFromTheSouthEast) {
    OrbitCamera cam;
    cam.setViewport(480, 400);
    cam.setScene(box(-30, 30, -1, 1, -30, 30));
    cam.reset();
    EXPECT_GE(cam.elevationDeg(), 35);
    EXPECT_LE(cam.elevationDeg(), 45);
    const Vec3 towardsEye = cam.eye() - cam.target();
    // South-east: east is +x, south is +z; the eye stands equally far in both.
    EXPECT_GT(towardsEye.x, 0);
    EXPECT_GT(towardsEye.z, 0);
    EXPECT_NEAR(towardsEye.x, towardsEye.z, 1e-9);
    const double down = std::atan2(towardsEye.y, std::hypot(towardsEye.x, towardsEye.z)) / kDeg;
    EXPECT_NEAR(down, cam.elevationDeg(), 1e-9);
    // A point east of the target appears right of the middle, one north of it above the middle.
    EXPECT_GT(cam.project({10, 0, 0})->x, 240);
    EXPECT_LT(cam.project({0, 0, -10})->y, 200);
}

struct FitCase {
    const char *name;
    MeshBounds bounds;
    int width, height;
    double azimuth, elevation;
};

class CameraFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(CameraFit, ShowsTheWholeSceneAndFillsTheView) {
    const FitCase c = GetParam();
    OrbitCamera cam;
    cam.setViewport(c.width, c.height);
    cam.setScene(c.bounds);
    cam.setOrientation(c.azimuth, c.elevation);
    // Far away and off to one side first: the fit must not depend on where the camera was.
    cam.setTarget({500, 40, -300});
    cam.setDistance(1e9);
    cam.fit();
    // How far out from the middle each corner lands, as a part of half the view (1: the edge).
    double outermost = 0;
    for (const Vec3 &p : corners(c.bounds)) {
        const auto sp = cam.project(p);
        ASSERT_TRUE(sp.has_value());
        EXPECT_GT(sp->depth, 0);
        EXPECT_LT(sp->depth, 1);
        outermost = std::max({outermost, std::fabs(sp->x - c.width / 2.0) / (c.width / 2.0),
                              std::fabs(sp->y - c.height / 2.0) / (c.height / 2.0)});
    }
    // Every corner inside, the outermost one exactly on the margin left for the end arrows.
    EXPECT_NEAR(outermost, OrbitCamera::kFitFill, 1e-9);
    const auto centre = cam.project(cam.target());
    EXPECT_NEAR(centre->x, c.width / 2.0, 1e-6);
    EXPECT_NEAR(centre->y, c.height / 2.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, CameraFit,
    ::testing::Values(FitCase{"StartUpCrossingWide", box(-15, 15, 0, 0, -15, 12), 480, 300, 135, 40},
                      FitCase{"StartUpCrossingTall", box(-15, 15, 0, 0, -15, 12), 200, 600, 135, 40},
                      FitCase{"OffCentreWithVerge", box(-3, 40, -6, 2, -25, 5), 640, 480, 300, 70},
                      FitCase{"SteepFromAbove", box(-100, 100, -1, 1, -100, 100), 500, 500, 10, 89},
                      FitCase{"AlmostLevel", box(-10, 10, -10, 10, -10, 10), 400, 250, 220, 5},
                      FitCase{"FlatBoxNoHeight", box(-1, 1, 0, 0, -1, 1), 300, 300, 45, 35}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(OrbitCamera, FitToPointsComesCloserThanToTheirBox) {
    // A round crossing: its box has empty corners that a fit to the box would keep in view.
    std::vector<Vec3> ring;
    for (int k = 0; k < 72; ++k)
        ring.push_back({20 * std::cos(k * 5 * kDeg), (k % 2) * 0.5, 20 * std::sin(k * 5 * kDeg)});
    OrbitCamera cam;
    cam.setViewport(600, 400);
    cam.setScene(box(-20, 20, 0, 0.5, -20, 20));
    cam.reset();
    const double boxDistance = cam.distance();
    cam.fit(ring);
    EXPECT_LT(cam.distance(), boxDistance * 0.9);
    double outermost = 0;
    for (const Vec3 &p : ring) {
        const auto sp = cam.project(p);
        ASSERT_TRUE(sp.has_value());
        outermost = std::max({outermost, std::fabs(sp->x - 300) / 300, std::fabs(sp->y - 200) / 200});
    }
    EXPECT_NEAR(outermost, OrbitCamera::kFitFill, 1e-9);
}

// A fit to two sets of points at once is a fit to one of them at least as far as the other
// asks for; what a set asks for follows the direction only, not the distance the camera had.
TEST(OrbitCamera, AFitToPointsMeasuredBeforeIsTheFitToAllOfThem) {
    std::vector<Vec3> ground;
    for (int k = 0; k < 40; ++k)
        ground.push_back({15 * std::cos(k * 9 * kDeg), (k % 3) * 0.4, 9 * std::sin(k * 9 * kDeg) - 2});
    // Marks inside the ground (the ground decides) and far outside it (the marks decide).
    for (const double reach : {4.0, 24.0}) {
        std::vector<Vec3> marks;
        for (int k = 0; k < 6; ++k)
            marks.push_back(
                {reach * std::cos(k * 60 * kDeg + 0.3), 1.5, reach * std::sin(k * 60 * kDeg + 0.3)});
        std::vector<Vec3> all = ground;
        all.insert(all.end(), marks.begin(), marks.end());
        for (const double azimuth : {0.0, 135.0, 250.0})
            for (const double elevation : {10.0, 35.0, 80.0}) {
                SCOPED_TRACE(testing::Message() << reach << " " << azimuth << " " << elevation);
                OrbitCamera whole, split;
                for (OrbitCamera *c : {&whole, &split}) {
                    c->setViewport(700, 450);
                    c->setScene(box(-24, 24, 0, 1.5, -24, 24));
                    c->setOrientation(azimuth, elevation);
                }
                split.zoomAbout({3, 0, 4}, 0.3); // nearer and off the middle: no part in the fit
                whole.fit(all);
                const double forGround = split.fitDistance(ground);
                split.fit(marks, forGround);
                EXPECT_DOUBLE_EQ(split.distance(), whole.distance());
                EXPECT_DOUBLE_EQ(split.distance(), std::max(forGround, split.fitDistance(marks)));
                EXPECT_DOUBLE_EQ(split.eye().x, whole.eye().x);
                EXPECT_DOUBLE_EQ(split.eye().y, whole.eye().y);
                EXPECT_DOUBLE_EQ(split.eye().z, whole.eye().z);
                EXPECT_EQ(split.fitDistance(ground) > split.fitDistance(marks), reach < 10);
            }
    }
}

struct OrbitCase {
    const char *name;
    double startElevation, dx, dy;
    double azimuth, elevation; // expected afterwards, from a start azimuth of 135
};

class CameraOrbit : public ::testing::TestWithParam<OrbitCase> {};

TEST_P(CameraOrbit, TurnsAndStaysWithinTheLimits) {
    const OrbitCase c = GetParam();
    OrbitCamera cam = cameraAt(135, c.startElevation, 40);
    const Vec3 target = cam.target();
    const double distance = cam.distance();
    cam.orbit(c.dx, c.dy);
    EXPECT_NEAR(cam.azimuthDeg(), c.azimuth, 1e-9);
    EXPECT_NEAR(cam.elevationDeg(), c.elevation, 1e-9);
    // About the target: it stays in the middle, the distance stays.
    EXPECT_NEAR(kw::length(cam.target() - target), 0, 1e-12);
    EXPECT_NEAR(kw::length(cam.eye() - cam.target()), distance, 1e-9);
    EXPECT_GT(cam.eye().y, cam.target().y); // never from below
}

INSTANTIATE_TEST_SUITE_P(
    Drags, CameraOrbit,
    ::testing::Values(OrbitCase{"RightTurnsBearingUp", 40, 50, 0, 135 + 50 * OrbitCamera::kOrbitDegPerPixel,
                                40},
                      OrbitCase{"DownRaisesTheEye", 40, 0, 25, 135, 40 + 25 * OrbitCamera::kOrbitDegPerPixel},
                      OrbitCase{"UpLowersTheEye", 40, 0, -50, 135, 40 - 50 * OrbitCamera::kOrbitDegPerPixel},
                      OrbitCase{"StopsShortOfStraightDown", 80, 0, 1000, 135, OrbitCamera::kMaxElevationDeg},
                      OrbitCase{"StopsAboveTheGround", 20, 0, -1000, 135, OrbitCamera::kMinElevationDeg},
                      OrbitCase{"BearingWrapsPastNorth", 40, 600, 0, 135 + 240 - 360, 40},
                      OrbitCase{"BearingWrapsBelowZero", 40, -400, 0, 135 - 160 + 360, 40}),
    [](const auto &info) { return std::string(info.param.name); });

struct ZoomCase {
    const char *name;
    Vec3 point;
    double factor;
};

class CameraZoom : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(CameraZoom, KeepsThePointUnderTheCursor) {
    const ZoomCase c = GetParam();
    OrbitCamera cam = cameraAt(135, 40, 60);
    const auto before = cam.project(c.point);
    ASSERT_TRUE(before.has_value());
    const double distance = cam.distance();
    const double applied = cam.zoomAbout(c.point, c.factor);
    EXPECT_NEAR(applied, c.factor, 1e-12);
    EXPECT_NEAR(cam.distance(), distance / c.factor, 1e-9);
    const auto after = cam.project(c.point);
    ASSERT_TRUE(after.has_value());
    EXPECT_NEAR(after->x, before->x, 1e-7);
    EXPECT_NEAR(after->y, before->y, 1e-7);
    // The view turned nowhere.
    EXPECT_DOUBLE_EQ(cam.azimuthDeg(), 135);
    EXPECT_DOUBLE_EQ(cam.elevationDeg(), 40);
}

INSTANTIATE_TEST_SUITE_P(Points, CameraZoom,
                         ::testing::Values(ZoomCase{"InAtTheTarget", {0, 0, 0}, 1.2},
                                           ZoomCase{"InAtACorner", {-18, 0, 15}, 1.2},
                                           ZoomCase{"InFarAtARaisedPoint", {9, 2, -17}, 3},
                                           ZoomCase{"OutAtACorner", {14, -1, 12}, 1 / 1.2},
                                           ZoomCase{"OutFar", {-5, 0, -5}, 0.25}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(OrbitCamera, ZoomStopsAtItsLimitsAndStillKeepsThePoint) {
    OrbitCamera cam = cameraAt(135, 40, 60);
    const Vec3 p{7, 0, -4};
    const auto before = cam.project(p);
    // The scene's radius is sqrt(20² + 2² + 20²) = 28.35.
    const double radius = std::sqrt(804.0);
    const double in = cam.zoomAbout(p, 1e6);
    EXPECT_NEAR(cam.distance(), OrbitCamera::kMinDistanceFactor * radius, 1e-9);
    EXPECT_NEAR(in, 60 / cam.distance(), 1e-9);
    const auto near = cam.project(p);
    EXPECT_NEAR(near->x, before->x, 1e-6);
    EXPECT_NEAR(near->y, before->y, 1e-6);
    EXPECT_NEAR(cam.zoomAbout(p, 1.5), 1, 1e-12); // nothing left to zoom in

    cam.zoomAbout(p, 1e-9);
    EXPECT_NEAR(cam.distance(), OrbitCamera::kMaxDistanceFactor * radius, 1e-6);
    const auto far = cam.project(p);
    EXPECT_NEAR(far->x, before->x, 1e-6);
    EXPECT_NEAR(far->y, before->y, 1e-6);
}

TEST(OrbitCamera, PanMovesWhatLiesAtTheTargetWithTheMouse) {
    for (const auto &[dx, dy] : {std::pair{30.0, 0.0}, {0.0, -20.0}, {-12.5, 44.0}}) {
        OrbitCamera cam = cameraAt(135, 40, 60);
        const Vec3 p = cam.target();
        const auto before = cam.project(p);
        cam.pan(dx, dy);
        const auto after = cam.project(p);
        EXPECT_NEAR(after->x - before->x, dx, 1e-7);
        EXPECT_NEAR(after->y - before->y, dy, 1e-7);
        EXPECT_DOUBLE_EQ(cam.distance(), 60);
    }
}

TEST(OrbitCamera, RayHitsATriangleFromEitherSideAndMissesBeside) {
    const Vec3 a{0, 0, 0}, b{4, 0, 0}, c{0, 0, -4};
    const kw::Ray down{{1, 5, -1}, {0, -1, 0}};
    const kw::Ray up{{1, -3, -1}, {0, 1, 0}};
    const kw::Ray beside{{3, 5, -3}, {0, -1, 0}};
    const kw::Ray away{{1, 5, -1}, {0, 1, 0}};
    ASSERT_TRUE(kw::rayHitsTriangle(down, a, b, c).has_value());
    EXPECT_NEAR(*kw::rayHitsTriangle(down, a, b, c), 5, 1e-12);
    EXPECT_NEAR(*kw::rayHitsTriangle(up, a, c, b), 3, 1e-12);
    EXPECT_FALSE(kw::rayHitsTriangle(beside, a, b, c).has_value());
    EXPECT_FALSE(kw::rayHitsTriangle(away, a, b, c).has_value());
    EXPECT_FALSE(kw::rayHitsTriangle(down, a, b, Vec3{8, 0, 0}).has_value()); // no area

    const auto level = kw::rayHitsLevel({{0, 10, 0}, kw::normalized({1, -2, 0})}, 2);
    ASSERT_TRUE(level.has_value());
    EXPECT_NEAR(level->x, 4, 1e-12);
    EXPECT_NEAR(level->y, 2, 1e-12);
    EXPECT_FALSE(kw::rayHitsLevel({{0, 10, 0}, {0, 1, 0}}, 2).has_value());
    EXPECT_FALSE(kw::rayHitsLevel({{0, 10, 0}, {1, 0, 0}}, 2).has_value());
}

} // namespace
