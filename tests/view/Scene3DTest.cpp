// What the 3D view draws, built from the preview's result without a screen: every triangle
// once in its colour, lit so that level ground keeps the top view's colour and slopes differ,
// folds in the warning colour, exaggerated heights, the verge rows as lines, the end arrows.
#include "view/Scene3D.h"
#include "tests/support/Crossings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <tuple>

namespace {

using kw::PreviewResult;
using kw::Scene3D;
using kw::SceneColour;
using kw::Vec3;

const kw::ScenePalette kPalette{
    {0.34f, 0.35f, 0.37f}, {0.36f, 0.53f, 0.26f}, {0.70f, 0.81f, 0.49f}, {0.87f, 0.12f, 0.12f}};

bool same(SceneColour a, SceneColour b) {
    return std::fabs(a.r - b.r) < 1e-6 && std::fabs(a.g - b.g) < 1e-6 && std::fabs(a.b - b.b) < 1e-6;
}
SceneColour colourOf(const kw::SceneVertex &v) {
    return {v.r, v.g, v.b};
}

// A four-branch crossing with a verge of a falling and a rising segment.
PreviewResult slopedVerge() {
    kw::CrossingInputs in = kwtest::fourBranches90();
    for (int j = 1; j <= 4; ++j)
        in.Radius[static_cast<std::size_t>(j)] =
            std::string("9"); // a temporary: GCC 12 warns falsely (-Wrestrict) on a literal
    kwtest::withVerge(in, {{2, -20, 0.5}, {2, 30, 1}});
    return kw::makePreview(in);
}

// The start-up crossing with a verge wider than its corner radii: the verge folds.
PreviewResult foldedVerge() {
    kw::CrossingInputs in = kwtest::startUp();
    kwtest::withVerge(in, {{5, 0, 0.5}});
    return kw::makePreview(in);
}

Vec3 normalOf(const kw::SceneVertex *v) {
    const Vec3 a{v[0].x, v[0].y, v[0].z}, b{v[1].x, v[1].y, v[1].z}, c{v[2].x, v[2].y, v[2].z};
    Vec3 n = kw::normalized(kw::cross(b - a, c - a));
    return n.y < 0 ? n * -1.0 : n;
}

TEST(Scene3D, DrawsEveryTriangleOnceWithTheRoadInItsTopViewColour) {
    const PreviewResult r = kw::makePreview(kwtest::startUp());
    ASSERT_TRUE(r.hasPicture);
    const Scene3D s = kw::buildScene(r, 1, kPalette);
    ASSERT_EQ(s.surface.size(), 3 * r.mesh.triangles.size());
    EXPECT_EQ(s.firstWarningVertex, s.surface.size()); // nothing folds
    for (std::size_t t = 0; t < r.mesh.triangles.size(); ++t)
        for (int k = 0; k < 3; ++k) {
            const kw::VertexPlace &m =
                r.mesh.vertices[static_cast<std::size_t>(r.mesh.triangles[t][static_cast<std::size_t>(k)])];
            const kw::SceneVertex &v = s.surface[3 * t + static_cast<std::size_t>(k)];
            EXPECT_FLOAT_EQ(v.x, static_cast<float>(m.x));
            EXPECT_FLOAT_EQ(v.y, static_cast<float>(m.y));
            EXPECT_FLOAT_EQ(v.z, static_cast<float>(m.z));
            // The road lies level: lit exactly like level ground, it keeps the top view's colour.
            EXPECT_TRUE(same(colourOf(v), kPalette.road)) << "triangle " << t;
        }
    EXPECT_TRUE(s.rowLines.empty());
}

struct ShadeCase {
    const char *name;
    Vec3 normal;
    int expected; // -1 darker than level ground, 0 as level, +1 brighter
};

class SceneShade : public ::testing::TestWithParam<ShadeCase> {};

TEST_P(SceneShade, LevelGroundIsOneAndSlopesDifferByTheirFacing) {
    const ShadeCase c = GetParam();
    const Vec3 n = kw::normalized(c.normal);
    const double shade = kw::sceneShade(n);
    if (c.expected == 0) {
        EXPECT_DOUBLE_EQ(shade, 1);
    } else if (c.expected > 0) {
        EXPECT_GT(shade, 1.05);
    } else {
        EXPECT_LT(shade, 0.95);
    }
    EXPECT_GT(shade, 0.3); // never black: a slope away from the light still shows its colour
    EXPECT_DOUBLE_EQ(kw::sceneShade(n * -1.0), shade) << "either side alike";
}

const double kSlope20 = std::tan(20 * std::acos(-1.0) / 180);

INSTANTIATE_TEST_SUITE_P(Normals, SceneShade,
                         ::testing::Values(ShadeCase{"Level", {0, 1, 0}, 0},
                                           // A slope rising to the south-east faces the north-west light.
                                           ShadeCase{"FacingNorthWest", {-kSlope20, 1, -kSlope20}, 1},
                                           ShadeCase{"FacingSouthEast", {kSlope20, 1, kSlope20}, -1},
                                           ShadeCase{"FacingWest45", {-1, 1, 0}, 1},
                                           ShadeCase{"FacingSouthSteep", {0, 1, 3}, -1},
                                           ShadeCase{"WallFacingEast", {1, 0, 0}, -1}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Scene3D, ColoursTheVergeByHeightAndLightsItsSlopes) {
    const PreviewResult r = slopedVerge();
    ASSERT_TRUE(r.hasPicture);
    const Scene3D s = kw::buildScene(r, 1, kPalette);
    ASSERT_EQ(s.firstWarningVertex, s.surface.size());
    std::set<std::tuple<float, float, float>> vergeTones;
    double lowY = 1e300, highY = -1e300;
    for (std::size_t t = 0; t < r.mesh.triangles.size(); ++t) {
        if (!r.triangleIsVerge[t]) continue;
        const kw::SceneVertex *v = &s.surface[3 * t];
        const double shade = kw::sceneShade(normalOf(v));
        for (int k = 0; k < 3; ++k) {
            lowY = std::min(lowY, static_cast<double>(v[k].y));
            highY = std::max(highY, static_cast<double>(v[k].y));
            // Green: the colour lies between the verge's two colours, times the triangle's light.
            const float g = v[k].g / static_cast<float>(shade);
            EXPECT_GE(g, kPalette.vergeLow.g - 1e-4f);
            EXPECT_LE(g, kPalette.vergeHigh.g + 1e-4f);
        }
        vergeTones.insert({v[0].r, v[0].g, v[0].b});
    }
    // Falling 2 m at 20 degrees, then rising 2 m at 30 degrees.
    EXPECT_LT(lowY, -0.5);
    EXPECT_GT(highY, lowY + 0.5);
    EXPECT_GT(vergeTones.size(), 8u) << "slopes facing different ways get different tones";

    // The lowest verge point has the low colour, the highest the high one (each times its light).
    for (std::size_t i = 0; i < s.surface.size(); ++i) {
        const std::size_t t = i / 3;
        if (!r.triangleIsVerge[t]) continue;
        const double shade = kw::sceneShade(normalOf(&s.surface[3 * t]));
        if (s.surface[i].y == static_cast<float>(lowY)) {
            EXPECT_NEAR(s.surface[i].g, std::min(1.0, kPalette.vergeLow.g * shade), 1e-5);
        }
        if (s.surface[i].y == static_cast<float>(highY)) {
            EXPECT_NEAR(s.surface[i].g, std::min(1.0, kPalette.vergeHigh.g * shade), 1e-5);
        }
    }
}

TEST(Scene3D, ExaggeratedHeightsScaleEveryPointAndSteepenEverySlope) {
    const PreviewResult r = slopedVerge();
    const Scene3D one = kw::buildScene(r, 1, kPalette);
    for (const double scale : kw::kHeightScales) {
        const Scene3D s = kw::buildScene(r, scale, kPalette);
        ASSERT_EQ(s.surface.size(), one.surface.size());
        for (std::size_t i = 0; i < s.surface.size(); ++i) {
            EXPECT_FLOAT_EQ(s.surface[i].x, one.surface[i].x);
            EXPECT_NEAR(s.surface[i].y, one.surface[i].y * scale, 1e-5);
        }
        EXPECT_NEAR(s.bounds.minY, std::min(0.0, r.bounds.minY * scale), 1e-9);
        EXPECT_NEAR(s.bounds.maxY, std::max(0.0, r.bounds.maxY * scale), 1e-9);
        EXPECT_DOUBLE_EQ(s.bounds.minX, r.bounds.minX);
        ASSERT_EQ(s.rowLines.size(), one.rowLines.size());
        for (std::size_t i = 1; i < s.rowLines.size(); i += 3)
            EXPECT_NEAR(s.rowLines[i], one.rowLines[i] * scale, 1e-5);
    }
    // Every sloped triangle stands steeper at x5 and changes its tone; level ones keep theirs.
    const Scene3D five = kw::buildScene(r, 5, kPalette);
    int sloped = 0, steeper = 0, retoned = 0;
    for (std::size_t t = 0; t < r.mesh.triangles.size(); ++t) {
        const Vec3 n1 = normalOf(&one.surface[3 * t]), n5 = normalOf(&five.surface[3 * t]);
        const double s1 = kw::sceneShade(n1), s5 = kw::sceneShade(n5);
        if (n1.y > 1 - 1e-9) {
            EXPECT_DOUBLE_EQ(s5, s1);
            continue;
        }
        ++sloped;
        steeper += n5.y < n1.y - 1e-3;
        retoned += std::fabs(s5 - s1) > 1e-3;
    }
    EXPECT_GT(sloped, 100);
    EXPECT_EQ(steeper, sloped);
    EXPECT_EQ(retoned, sloped);
}

TEST(Scene3D, FoldsComeLastInTheWarningColour) {
    const PreviewResult r = foldedVerge();
    ASSERT_TRUE(r.hasPicture);
    const auto down = static_cast<std::size_t>(
        std::count(r.triangleFacesDown.begin(), r.triangleFacesDown.end(), std::uint8_t{1}));
    ASSERT_GT(down, 0u);
    const Scene3D s = kw::buildScene(r, 1, kPalette);
    ASSERT_EQ(s.surface.size() - s.firstWarningVertex, 3 * down);
    for (std::size_t i = 0; i < s.surface.size(); ++i)
        EXPECT_EQ(same(colourOf(s.surface[i]), kPalette.warning), i >= s.firstWarningVertex) << i;
}

TEST(Scene3D, DrawsEachVergeRowAsLinesAndAnArrowPerBranch) {
    const PreviewResult r = slopedVerge();
    const Scene3D s = kw::buildScene(r, 2, kPalette);
    std::size_t pairs = 0;
    for (const kw::VergePart &p : r.mesh.verge)
        pairs += static_cast<std::size_t>((p.segments + 1) * (p.rowLength - 1));
    ASSERT_EQ(r.mesh.verge.size(), 4u);
    ASSERT_EQ(s.rowLines.size(), 6 * pairs);
    // Each line joins two neighbours of one row: both ends lie on verge vertices of equal row.
    const kw::VergePart &first = r.mesh.verge.front();
    for (int row = 0; row <= first.segments; ++row) {
        const std::size_t line = static_cast<std::size_t>(row * (first.rowLength - 1));
        const kw::VertexPlace &a = r.mesh.vertices[static_cast<std::size_t>(first.rowStart(row))];
        const kw::VertexPlace &b = r.mesh.vertices[static_cast<std::size_t>(first.rowStart(row) + 1)];
        EXPECT_FLOAT_EQ(s.rowLines[6 * line + 0], static_cast<float>(a.x));
        EXPECT_FLOAT_EQ(s.rowLines[6 * line + 1], static_cast<float>(a.y * 2));
        EXPECT_FLOAT_EQ(s.rowLines[6 * line + 5], static_cast<float>(b.z));
    }
    ASSERT_EQ(s.arrows.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(s.arrows[i].branch, static_cast<int>(i) + 1);
        EXPECT_DOUBLE_EQ(s.arrows[i].at.x, r.ends[i].x);
        EXPECT_DOUBLE_EQ(s.arrows[i].at.z, r.ends[i].z);
        EXPECT_NEAR(kw::length(s.arrows[i].direction), 1, 1e-12);
        // Outwards: the end lies further from the centre along its arrow.
        EXPECT_GT(kw::dot(s.arrows[i].at, s.arrows[i].direction), 0);
    }
}

TEST(Scene3D, NoPictureGivesAnEmptyScene) {
    kw::CrossingInputs in = kwtest::startUp();
    in.Breite = "sieben";
    const PreviewResult r = kw::makePreview(in);
    ASSERT_FALSE(r.hasPicture);
    const Scene3D s = kw::buildScene(r, 1, kPalette);
    EXPECT_TRUE(s.surface.empty());
    EXPECT_TRUE(s.rowLines.empty());
    EXPECT_TRUE(s.arrows.empty());
}

} // namespace
