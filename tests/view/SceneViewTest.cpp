// What the 3D view needs of its scenes besides drawing them, in every window: the scene at
// the chosen height, the point a zoom keeps in place, and the functions a window without a
// framebuffer of its own draws off screen with.
#include "view/SceneView.h"

#include "view/Arrows.h"
#include "view/GlFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

namespace {

TEST(SceneAtHeight, EachOfferedHeightHasItsOwnSceneAndAnyOtherNone) {
    kw::SceneSet set;
    for (double h : kw::kHeightScales) {
        kw::Scene3D s;
        s.rowLines.push_back(static_cast<float>(h)); // tells the scenes apart
        set.byHeight.push_back(s);
    }
    for (std::size_t i = 0; i < std::size(kw::kHeightScales); ++i)
        EXPECT_EQ(&kw::sceneAtHeight(&set, kw::kHeightScales[i]), &set.byHeight[i]) << kw::kHeightScales[i];
    EXPECT_TRUE(kw::sceneAtHeight(&set, 3).rowLines.empty());
    EXPECT_TRUE(kw::sceneAtHeight(nullptr, 1).surface.empty());
    // Scenes not yet made for every height: the missing ones are empty.
    set.byHeight.resize(1);
    EXPECT_TRUE(kw::sceneAtHeight(&set, kw::kHeightScales[2]).rowLines.empty());
}

// One level triangle at height 1 around the origin, 4 metres across.
kw::Scene3D plateau() {
    kw::Scene3D s;
    s.surface = {{-2, 1, 2, 0, 0, 0}, {2, 1, 2, 0, 0, 0}, {0, 1, -2, 0, 0, 0}};
    s.bounds = {-2, 2, 0, 1, -2, 2};
    return s;
}

enum class Under { Surface, Ground, TargetDepth };
struct PointCase {
    const char *name;
    double elevationDeg, y; // the camera's, and the pixel row of a view 200 × 100
    Under expected;
};
class ScenePointUnder : public ::testing::TestWithParam<PointCase> {};

TEST_P(ScenePointUnder, IsTheSurfaceElseTheNearGroundElseTheTargetsDepth) {
    const PointCase &c = GetParam();
    const kw::Scene3D scene = plateau();
    kw::OrbitCamera camera;
    camera.setViewport(200, 100);
    camera.setScene(scene.bounds);
    camera.setOrientation(0, c.elevationDeg);
    camera.setTarget({0, 0, 0});
    camera.setDistance(10);
    const kw::Vec3 p = kw::scenePointUnder(scene, camera, 100, c.y);
    // Whatever is found lies on the ray through the pixel.
    const kw::Ray ray = camera.rayThrough(100, c.y);
    EXPECT_NEAR(kw::length(kw::cross(p - ray.origin, ray.direction)), 0, 1e-9);
    switch (c.expected) {
    case Under::Surface:
        EXPECT_NEAR(p.y, 1, 1e-9);
        EXPECT_LE(std::abs(p.x), 2);
        break;
    case Under::Ground:
        EXPECT_NEAR(p.y, 0, 1e-9);
        EXPECT_GT(std::abs(p.z), 2); // beside the plateau
        break;
    case Under::TargetDepth:
        EXPECT_NEAR(kw::length(p - ray.origin), camera.distance(), 1e-9);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Pixels, ScenePointUnder,
    ::testing::Values(
        PointCase{"middle", 40, 50, Under::Surface},
        // 22.5 degrees below the horizon: the ground 17 m off, nearer than 30.
        PointCase{"top", 40, 0, Under::Ground},
        // The top row looks above the horizon: no ground at all.
        PointCase{"topLookingUp", 10, 0, Under::TargetDepth},
        // 2.5 degrees below the horizon: the ground lies 78 m off, beyond three times the distance.
        PointCase{"nearTheHorizon", 20, 0, Under::TargetDepth}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(FitScene, FitsTheArrowsWhereThereAreDrawnPointsElseTheBox) {
    kw::Scene3D scene = plateau();
    kw::OrbitCamera boxFitted, fitted;
    for (kw::OrbitCamera *c : {&boxFitted, &fitted}) {
        c->setViewport(300, 200);
        c->setScene(scene.bounds);
    }
    boxFitted.fit();
    kw::fitScene(fitted, scene);
    EXPECT_DOUBLE_EQ(fitted.distance(), boxFitted.distance());

    scene.fitPoints = {{-2, 1, 2}, {2, 1, 2}, {0, 1, -2}};
    scene.arrows = {{1, {0, 1, -2}, {0, 0, -1}}};
    kw::fitScene(fitted, scene);
    for (const kw::ArrowMark &a : kw::sceneArrows(scene, fitted)) {
        EXPECT_GE(a.label.x - kw::kArrowLabelRadius, kw::kFitMargin - 0.5);
        EXPECT_GE(a.label.y - kw::kArrowLabelRadius, kw::kFitMargin - 0.5);
        EXPECT_LE(a.label.x + kw::kArrowLabelRadius, 300 - kw::kFitMargin + 0.5);
        EXPECT_LE(a.label.y + kw::kArrowLabelRadius, 200 - kw::kFitMargin + 0.5);
    }
}

// Every name gets an address of its own; `missing` none.
void *lookupWithout(const char *name, const char *missing) {
    static char addresses[64];
    if (std::strcmp(name, missing) == 0) return nullptr;
    return &addresses[std::strlen(name) % sizeof addresses];
}

TEST(GlFrameFunctions, EveryFunctionComesFromTheLookupAndAMissingOneIsNamed) {
    kw::GlFrameFunctions all;
    EXPECT_EQ(kw::loadGlFunctions(all, [](const char *n) { return lookupWithout(n, ""); }), "");
    EXPECT_NE(all.ReadPixels, nullptr);
    EXPECT_NE(all.RenderbufferStorage, nullptr);
    kw::GlFrameFunctions partial;
    EXPECT_EQ(kw::loadGlFunctions(partial, [](const char *n) { return lookupWithout(n, "glReadPixels"); }),
              "glReadPixels");
    EXPECT_EQ(partial.ReadPixels, nullptr);
    EXPECT_NE(partial.BindFramebuffer, nullptr);
}

} // namespace
