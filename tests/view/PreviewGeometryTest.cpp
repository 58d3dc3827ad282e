// The pane's polygons: thinned polylines keep their shape within the tolerance, and the
// pane paints the coarsest level that stays below a tenth of a pixel.
#include "tests/support/PreviewCrossings.h"

#include "view/PreviewGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace pvtest;

namespace {

// Distance of p from the polyline's nearest segment.
using kw::PreviewPoint;
using kw::PreviewPolygon;

double distanceToPolyline(const PreviewPoint &p, const PreviewPolygon &line) {
    double best = INFINITY;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        const PreviewPoint a = line[i];
        const double dx = line[i + 1].x - a.x, dz = line[i + 1].z - a.z;
        const double len2 = dx * dx + dz * dz;
        const double t = len2 == 0 ? 0 : std::clamp(((p.x - a.x) * dx + (p.z - a.z) * dz) / len2, 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - (a.x + dx * t), p.z - (a.z + dz * t)));
    }
    return best;
}

PreviewPolygon arc(double radius, double stepDegrees, double spanDegrees) {
    PreviewPolygon p;
    for (double a = 0; a <= spanDegrees + 1e-9; a += stepDegrees) {
        const double r = a * std::numbers::pi / 180;
        p.push_back({radius * std::cos(r), radius * std::sin(r)});
    }
    return p;
}

struct ThinCase {
    const char *name;
    PreviewPolygon points;
    double tolerance;
    int atMost; // points left
    int atLeast;
};
void PrintTo(const ThinCase &c, std::ostream *os) {
    *os << c.name;
}
class Thinning : public ::testing::TestWithParam<ThinCase> {};

TEST_P(Thinning, EveryPointLeftOutLiesWithinTheTolerance) {
    const ThinCase &c = GetParam();
    const PreviewPolygon out = kw::simplifiedPolyline(c.points, c.tolerance);
    EXPECT_LE(out.size(), static_cast<std::size_t>(c.atMost));
    EXPECT_GE(out.size(), static_cast<std::size_t>(c.atLeast));
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), c.points.front());
    EXPECT_EQ(out.back(), c.points.back());
    for (const PreviewPoint &p : c.points)
        EXPECT_LE(distanceToPolyline(p, out), c.tolerance * (1 + 1e-9)) << p.x << "," << p.z;
    // What is left keeps its order: a subsequence of the input.
    std::size_t j = 0;
    for (const PreviewPoint &p : c.points)
        if (j < out.size() && p == out[j]) ++j;
    EXPECT_EQ(j, out.size());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, Thinning,
    ::testing::Values(
        ThinCase{"StraightLine", PreviewPolygon{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 1e-4, 2, 2},
        ThinCase{"CornerStays", PreviewPolygon{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}, 1e-4, 3, 3},
        // A hundredth of a degree on a 10 m arc: a few percent of the points.
        ThinCase{"FineArc", arc(10, 0.01, 90), 1e-4, 400, 50},
        // A degree on a 10 m arc: the sagitta (0.38 mm) exceeds 0.1 mm, all stay.
        ThinCase{"CoarseArc", arc(10, 1, 90), 1e-4, 91, 91},
        ThinCase{"CoarseArcAtACentimetre", arc(10, 1, 90), 1e-2, 30, 10},
        ThinCase{"TwoPoints", PreviewPolygon{{0, 0}, {1, 1}}, 1e-2, 2, 2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PreviewGeometry, ThePaneGetsTheCoarsestLevelBelowATenthOfAPixel) {
    const kw::PreviewGeometry g = kw::buildPreviewGeometry(kw::makePreview(fineCrossing()));
    ASSERT_EQ(g.levels.size(), std::size(kw::kPreviewTolerances));
    // pixels per metre -> tolerance painted
    const std::pair<double, double> cases[] = {{5, 1e-2},   {10, 1e-2},  {11, 1e-3},
                                               {100, 1e-3}, {101, 1e-4}, {1e6, 1e-4}};
    for (const auto &[scale, tolerance] : cases)
        EXPECT_EQ(g.levelFor(scale)->tolerance, tolerance) << scale;
    // Coarser levels have fewer points, and none of them loses a band or the outline.
    for (std::size_t l = 1; l < g.levels.size(); ++l) {
        EXPECT_LT(g.levels[l].outline.size(), g.levels[l - 1].outline.size());
        EXPECT_EQ(g.levels[l].road.size(), g.levels[l - 1].road.size());
        for (std::size_t s = 0; s < g.levels[l].verge.size(); ++s)
            EXPECT_EQ(g.levels[l].verge[s].size(), g.levels[l - 1].verge[s].size());
    }
    std::size_t bands = 0;
    for (const auto &shade : g.levels.back().verge)
        bands += shade.size();
    EXPECT_EQ(bands, 6u * 12u); // six corners, twelve segments
    EXPECT_EQ(kw::buildPreviewGeometry(kw::PreviewResult{}).levelFor(10), nullptr);
}

} // namespace
