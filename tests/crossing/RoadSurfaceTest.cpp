// The road surface's walk against its index: the same answer at every point asked, on
// crossings of three to six branches, with and without verge and width subdivision, and on a
// road folded over itself; and on a road that is not folded the walk finds every point on the
// road without the index.
#include "crossing/RoadSurface.h"
#include "crossing/GenerationRun.h"

#include "tests/support/Crossings.h"
#include "tests/support/LargeCrossing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Case {
    std::string name;
    kw::CrossingInputs in;
    bool folded = false;
};

kw::CrossingInputs folded() {
    kw::CrossingInputs in = kwtest::threeBranches("36,1", "15,6");
    in.Breite = "9";
    in.Radius[1] = "30";
    in.Radius[2] = in.Radius[3] = "6";
    return in;
}

kw::CrossingInputs subdivided(kw::CrossingInputs in) {
    kwtest::withSubdivision(in);
    return in;
}

kw::CrossingInputs withVerge(kw::CrossingInputs in) {
    kwtest::withVerge(in, {{1, -10, 0.5}, {2, 20, 1}});
    return in;
}

kw::CrossingInputs wideAndFine(kw::CrossingInputs in) {
    in.Breite = "12";
    in.minWinkel = std::string("2");
    for (int j = 1; j <= 6; ++j)
        in.Radius[static_cast<std::size_t>(j)] = "25";
    return subdivided(in);
}

std::vector<Case> cases() {
    return {
        {"three", kwtest::startUp()},
        {"threeSubdivided", subdivided(kwtest::startUp())},
        {"threeSharp", kwtest::threeBranches("30", "40")},
        {"fourVerge", withVerge(kwtest::fourBranches90())},
        {"fourSubdividedVerge", withVerge(subdivided(kwtest::fourBranches90()))},
        {"sixWideFine", wideAndFine(kwtest::sixBranches60())},
        {"large", kwtest::largeCrossing()},
        {"folded", folded(), true},
        {"foldedSubdivided", subdivided(folded()), true},
    };
}

// A grid over the road with a margin around it, every road vertex and the middle of every
// road triangle's edges: inside, outside and on the borders.
std::vector<std::array<double, 2>> probes(const kw::Mesh &mesh) {
    double minX = 0, maxX = 0, minZ = 0, maxZ = 0;
    std::vector<std::array<double, 2>> points;
    for (const kw::RoadPart &part : mesh.road)
        for (const kw::IndexRange &r : {part.fan, part.strip})
            for (int t = r.first; t < r.end(); ++t) {
                const auto &tri = mesh.triangles[static_cast<std::size_t>(t)];
                for (int k = 0; k < 3; ++k) {
                    const kw::MeshVertex &a =
                        mesh.vertices[static_cast<std::size_t>(tri[static_cast<std::size_t>(k)])];
                    const kw::MeshVertex &b =
                        mesh.vertices[static_cast<std::size_t>(tri[static_cast<std::size_t>((k + 1) % 3)])];
                    points.push_back({a.x, a.z});
                    points.push_back({(a.x + b.x) / 2, (a.z + b.z) / 2});
                    minX = std::min(minX, a.x), maxX = std::max(maxX, a.x);
                    minZ = std::min(minZ, a.z), maxZ = std::max(maxZ, a.z);
                }
            }
    constexpr int kSteps = 80;
    for (int i = -5; i <= kSteps + 5; ++i)
        for (int k = -5; k <= kSteps + 5; ++k)
            points.push_back({minX + (maxX - minX) * i / kSteps, minZ + (maxZ - minZ) * k / kSteps});
    return points;
}

class RoadSurfaceWalk : public testing::TestWithParam<Case> {};

TEST_P(RoadSurfaceWalk, GivesWhatTheIndexGives) {
    kw::CrossingModel model;
    ASSERT_TRUE(kw::buildCrossingModel(GetParam().in, model));
    const kw::RoadSurface surface(model.mesh);
    int onRoad = 0;
    for (const auto &p : probes(model.mesh)) {
        const std::optional<double> walked = surface.height(p[0], p[1]);
        const std::optional<double> indexed = surface.heightFromIndex(p[0], p[1]);
        ASSERT_EQ(walked.has_value(), indexed.has_value()) << p[0] << ' ' << p[1];
        if (walked) {
            EXPECT_EQ(*walked, *indexed) << p[0] << ' ' << p[1];
            ++onRoad;
        }
    }
    EXPECT_GT(onRoad, 1000);
}

TEST_P(RoadSurfaceWalk, FindsTheRoadWithoutTheIndex) {
    kw::CrossingModel model;
    ASSERT_TRUE(kw::buildCrossingModel(GetParam().in, model));
    std::vector<std::array<double, 2>> onRoad;
    {
        const kw::RoadSurface surface(model.mesh);
        for (const auto &p : probes(model.mesh))
            if (surface.heightFromIndex(p[0], p[1])) onRoad.push_back(p);
    }
    // A folded road may need the index; where the walk can take the road it must not.
    const kw::RoadSurface surface(model.mesh);
    for (const auto &p : onRoad) {
        ASSERT_TRUE(surface.height(p[0], p[1]).has_value());
        ASSERT_TRUE(GetParam().folded || !surface.indexBuilt()) << p[0] << ' ' << p[1];
    }
}

// The strip's last triangle touches the outline only at its last point; the point asked next
// lies on the ray through that point, inside the fan: the walk goes on from the last piece.
TEST_P(RoadSurfaceWalk, GoesOnFromTheStripAtTheOutlinesEnd) {
    kw::CrossingModel model;
    ASSERT_TRUE(kw::buildCrossingModel(GetParam().in, model));
    const kw::RoadSurface surface(model.mesh);
    const auto at = [&](int v) { return model.mesh.vertices[static_cast<std::size_t>(v)]; };
    for (const kw::RoadPart &part : model.mesh.road) {
        if (part.strip.count == 0) continue;
        const auto &last = model.mesh.triangles[static_cast<std::size_t>(part.strip.end() - 1)];
        const double x = (at(last[0]).x + at(last[1]).x + at(last[2]).x) / 3;
        const double z = (at(last[0]).z + at(last[1]).z + at(last[2]).z) / 3;
        EXPECT_EQ(surface.height(x, z), surface.heightFromIndex(x, z));
        const kw::MeshVertex end = at(part.outline.end() - 1);
        EXPECT_EQ(surface.height(end.x / 2, end.z / 2), surface.heightFromIndex(end.x / 2, end.z / 2));
    }
}

// Near the centre the surface answers without a triangle only where the fans close around
// it: with one branch's road taken out of the mesh, the centre's side towards that branch is
// no road, while the rest of the centre still is.
TEST(RoadSurface, NearTheCentreIsRoadOnlyWhereAFanLies) {
    kw::CrossingModel model;
    ASSERT_TRUE(kw::buildCrossingModel(kwtest::largeCrossing(), model));
    const kw::RoadPart gone = model.mesh.road[1];
    model.mesh.road.erase(model.mesh.road.begin() + 1);
    const kw::RoadSurface surface(model.mesh);
    // Halfway out to the middle of the branch's outline, and to the middle of another's.
    const auto halfway = [&](const kw::RoadPart &part) {
        const kw::MeshVertex &v =
            model.mesh.vertices[static_cast<std::size_t>(part.outline.first + part.outline.count / 2)];
        return std::array<double, 2>{v.x / 2, v.z / 2};
    };
    const std::array<double, 2> towardsGone = halfway(gone), towardsKept = halfway(model.mesh.road[2]);
    EXPECT_FALSE(surface.height(towardsGone[0], towardsGone[1]).has_value());
    EXPECT_FALSE(surface.heightFromIndex(towardsGone[0], towardsGone[1]).has_value());
    EXPECT_EQ(surface.height(towardsKept[0], towardsKept[1]), std::optional<double>(0.0));
    for (const auto &p : probes(model.mesh))
        ASSERT_EQ(surface.height(p[0], p[1]).has_value(), surface.heightFromIndex(p[0], p[1]).has_value())
            << p[0] << ' ' << p[1];
}

INSTANTIATE_TEST_SUITE_P(Crossings, RoadSurfaceWalk, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case> &info) { return info.param.name; });

} // namespace
