// What the 3D view draws of a very fine crossing: a simplified copy that keeps the road and
// the verge apart, covers the same ground, keeps every fold, and is made on the preview's
// worker only while the 3D view asks for it.
#include "tests/support/Crossings.h"
#include "view/PreviewGeometry.h"
#include "view/PreviewWorker.h"
#include "view/Scene3D.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

namespace {

using kw::PreviewResult;

// The large crossing at a tenth of a degree: above the triangle budget.
kw::CrossingInputs fineArcInputs() {
    kw::CrossingInputs in = kwtest::largeCrossing();
    in.minWinkel = std::string("0.1");
    return in;
}
PreviewResult fineArcs() {
    return kw::makePreview(fineArcInputs());
}

// The ground a set of triangles covers, seen from above, apart for road and verge.
struct Area {
    double road = 0, verge = 0;
};
Area areaOf(const PreviewResult &r, const kw::DrawnTriangles &d) {
    Area a;
    for (std::size_t t = 0; t < d.triangles.size(); ++t) {
        if (d.facesDown[t]) continue;
        const auto &v = r.mesh.vertices;
        const auto &p = v[static_cast<std::size_t>(d.triangles[t][0])];
        const auto &q = v[static_cast<std::size_t>(d.triangles[t][1])];
        const auto &s = v[static_cast<std::size_t>(d.triangles[t][2])];
        const double area = std::fabs((q.x - p.x) * (s.z - p.z) - (s.x - p.x) * (q.z - p.z)) / 2;
        (d.isVerge[t] ? a.verge : a.road) += area;
    }
    return a;
}

TEST(SceneSimplify, AFineCrossingKeepsItsGroundPartsAndFoldsWithFarFewerTriangles) {
    if (!kw::sceneSimplifierBuiltIn()) GTEST_SKIP() << "this build has no meshoptimizer";
    const PreviewResult r = fineArcs();
    ASSERT_TRUE(r.hasPicture) << r.message;
    ASSERT_GT(r.mesh.triangles.size(), kw::kSceneTriangleBudget);
    const kw::DrawnTriangles all{r.mesh.triangles, r.triangleIsVerge, r.triangleFacesDown};
    const kw::DrawnTriangles d = kw::simplifiedTriangles(r, kw::kSceneSimplifyError);
    ASSERT_EQ(d.isVerge.size(), d.triangles.size());
    ASSERT_EQ(d.facesDown.size(), d.triangles.size());
    EXPECT_LT(d.triangles.size(), r.mesh.triangles.size() / 4);
    std::size_t folds = 0, foldsBefore = 0;
    for (const auto down : r.triangleFacesDown)
        foldsBefore += down;
    for (std::size_t t = 0; t < d.triangles.size(); ++t) {
        folds += d.facesDown[t];
        // Road and verge never share a triangle, and each keeps its part.
        for (const int i : d.triangles[t])
            EXPECT_EQ(r.vertexRow[static_cast<std::size_t>(i)] >= 0, d.isVerge[t] != 0) << t;
    }
    EXPECT_EQ(folds, foldsBefore);
    // The same ground; between road and verge the seam moves by about the error bound (the
    // simplifier measures it by its quadrics, which along a curved seam allow up to about
    // half as much again), so either part's area changes by no more than the seam's length
    // times twice that bound: a fifth of a pixel where the crossing fills 1000 pixels.
    const Area before = areaOf(r, all), after = areaOf(r, d);
    EXPECT_NEAR(after.road + after.verge, before.road + before.verge, 1e-4 * (before.road + before.verge));
    double seam = 0;
    for (std::size_t i = 0; i < r.outline.size(); ++i) {
        const auto &a = r.outline[i], &b = r.outline[(i + 1) % r.outline.size()];
        seam += std::hypot(b.x - a.x, b.z - a.z);
    }
    const kw::MeshBounds &box = r.bounds;
    const double extent = std::max({box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ});
    const double moved = 2 * seam * kw::kSceneSimplifyError * extent;
    EXPECT_NEAR(after.road, before.road, moved);
    EXPECT_NEAR(after.verge, before.verge, moved);
    EXPECT_GT(moved, 0);
}

TEST(SceneSimplify, ASceneSetDrawsASmallCrossingAsBuiltAndAFineOneWithinTheBudget) {
    if (!kw::sceneSimplifierBuiltIn()) GTEST_SKIP() << "this build has no meshoptimizer";
    const PreviewResult small = kw::makePreview(kwtest::startUp());
    const kw::SceneSet s = kw::buildSceneSet(small, kw::scenePalette());
    ASSERT_EQ(s.byHeight.size(), std::size(kw::kHeightScales));
    EXPECT_EQ(s.drawnTriangles, small.mesh.triangles.size());
    EXPECT_EQ(s.meshTriangles, small.mesh.triangles.size());
    EXPECT_EQ(s.meshVertices, small.mesh.vertices.size());
    for (std::size_t i = 0; i < s.byHeight.size(); ++i) {
        const kw::Scene3D one = kw::buildScene(small, kw::kHeightScales[i], kw::scenePalette());
        EXPECT_EQ(s.byHeight[i].surface.size(), one.surface.size()) << i;
        EXPECT_EQ(s.byHeight[i].rowLines.size(), one.rowLines.size()) << i;
        EXPECT_DOUBLE_EQ(s.byHeight[i].bounds.maxY, one.bounds.maxY) << i;
    }

    const PreviewResult fine = fineArcs();
    const kw::SceneSet f = kw::buildSceneSet(fine, kw::scenePalette());
    EXPECT_EQ(f.meshTriangles, fine.mesh.triangles.size());
    EXPECT_LE(f.drawnTriangles, kw::kSceneTriangleBudget);
    ASSERT_EQ(f.byHeight.size(), std::size(kw::kHeightScales));
    EXPECT_LE(f.byHeight[0].surface.size(), 3 * f.drawnTriangles);
    // The rows run through what is drawn: far fewer line pieces than the mesh's rows have.
    const kw::Scene3D full = kw::buildScene(fine, 1, kw::scenePalette());
    EXPECT_LT(f.byHeight[0].rowLines.size(), full.rowLines.size() / 4);
    EXPECT_FALSE(f.byHeight[0].fitPoints.empty());
}

// Two scene sets draw the same: every corner of every triangle, every row and fit point, the
// arrows, in the same order and at every height.
void expectSameScenes(const kw::SceneSet &a, const kw::SceneSet &b) {
    EXPECT_EQ(a.meshVertices, b.meshVertices);
    EXPECT_EQ(a.meshTriangles, b.meshTriangles);
    EXPECT_EQ(a.drawnTriangles, b.drawnTriangles);
    ASSERT_EQ(a.byHeight.size(), b.byHeight.size());
    for (std::size_t h = 0; h < a.byHeight.size(); ++h) {
        const kw::Scene3D &x = a.byHeight[h], &y = b.byHeight[h];
        ASSERT_EQ(x.surface.size(), y.surface.size()) << h;
        EXPECT_EQ(x.firstWarningVertex, y.firstWarningVertex) << h;
        std::size_t differing = 0;
        for (std::size_t i = 0; i < x.surface.size(); ++i) {
            const kw::SceneVertex &p = x.surface[i], &q = y.surface[i];
            differing += p.x != q.x || p.y != q.y || p.z != q.z || p.r != q.r || p.g != q.g || p.b != q.b;
        }
        EXPECT_EQ(differing, 0u) << h;
        EXPECT_EQ(x.rowLines, y.rowLines) << h;
        ASSERT_EQ(x.fitPoints.size(), y.fitPoints.size()) << h;
        for (std::size_t i = 0; i < x.fitPoints.size(); ++i)
            ASSERT_TRUE(x.fitPoints[i].x == y.fitPoints[i].x && x.fitPoints[i].y == y.fitPoints[i].y &&
                        x.fitPoints[i].z == y.fitPoints[i].z)
                << h << " " << i;
        ASSERT_EQ(x.arrows.size(), y.arrows.size()) << h;
        for (std::size_t i = 0; i < x.arrows.size(); ++i)
            EXPECT_EQ(x.arrows[i].at.y, y.arrows[i].at.y) << h << " " << i;
        EXPECT_EQ(x.connectorLines, y.connectorLines) << h;
        EXPECT_DOUBLE_EQ(x.bounds.maxY, y.bounds.maxY) << h;
    }
}

// The scenes of a result whose triangles go while they are made are those of the whole result;
// of a fine one, the triangles and the data per triangle are gone afterwards, and what the
// scenes and the top view read stays.
TEST(SceneSimplify, ScenesMadeWhileTheTrianglesAreFreedDrawTheSame) {
    for (const kw::CrossingInputs &in : {kwtest::startUp(), fineArcInputs()}) {
        const PreviewResult whole = kw::makePreview(in);
        ASSERT_TRUE(whole.hasPicture) << whole.message;
        const bool simplified = whole.mesh.triangles.size() > kw::kSceneTriangleBudget;
        PreviewResult freed = kw::makePreview(in);
        const kw::SceneSet expected = kw::buildSceneSet(whole, kw::scenePalette());
        const kw::SceneSet got = kw::buildSceneSetFreeingTriangles(freed, kw::scenePalette());
        expectSameScenes(got, expected);
        EXPECT_EQ(freed.mesh.triangles.size(), simplified ? 0 : whole.mesh.triangles.size());
        EXPECT_EQ(freed.triangleIsVerge.size(), simplified ? 0 : whole.triangleIsVerge.size());
        EXPECT_EQ(freed.triangleFacesDown.size(), simplified ? 0 : whole.triangleFacesDown.size());
        EXPECT_EQ(freed.triangleCorner.size(), simplified ? 0 : whole.triangleCorner.size());
        EXPECT_EQ(freed.mesh.vertices.size(), whole.mesh.vertices.size());
        EXPECT_EQ(freed.vertexRow, whole.vertexRow);
        EXPECT_EQ(freed.outline, whole.outline);
        EXPECT_EQ(freed.notes, whole.notes);
    }
}

// The worker frees a large result's mesh step by step while it makes the pictures: they are
// still those of the whole result.
TEST(SceneSimplify, TheWorkersPicturesOfALargeResultAreThoseOfTheWholeResult) {
    kw::PreviewWorker worker([] {}, [](const kw::CrossingInputs &in,
                                       const std::stop_token &stop) { return kw::makePreview(in, stop); });
    worker.setScenesWanted(true);
    const PreviewResult whole = kw::makePreview(fineArcInputs());
    ASSERT_GT(whole.mesh.triangles.size(), kw::kSceneQuickTriangles);
    worker.request(fineArcInputs());
    ASSERT_TRUE(worker.waitUntilFinished(120000));
    const auto frame = worker.take();
    ASSERT_TRUE(frame.has_value());
    ASSERT_NE(frame->scenes, nullptr);
    expectSameScenes(*frame->scenes, kw::buildSceneSet(whole, kw::scenePalette()));
    const kw::PreviewGeometry expected = kw::buildPreviewGeometry(whole);
    const kw::PreviewGeometry &got = frame->geometry;
    ASSERT_EQ(got.levels.size(), expected.levels.size());
    for (std::size_t i = 0; i < got.levels.size(); ++i) {
        EXPECT_EQ(got.levels[i].road, expected.levels[i].road) << i;
        EXPECT_EQ(got.levels[i].verge, expected.levels[i].verge) << i;
        EXPECT_EQ(got.levels[i].outline, expected.levels[i].outline) << i;
    }
    EXPECT_EQ(got.roadTriangles, expected.roadTriangles);
    EXPECT_EQ(got.vergeTriangles, expected.vergeTriangles);
    EXPECT_EQ(got.downTriangles, expected.downTriangles);
    EXPECT_EQ(got.notesText, expected.notesText);
}

TEST(SceneSimplify, TheWorkerMakesScenesOnlyForRequestsThatWantThem) {
    kw::PreviewWorker worker([] {}, [](const kw::CrossingInputs &in,
                                       const std::stop_token &stop) { return kw::makePreview(in, stop); });
    for (const bool wanted : {true, false}) {
        worker.setScenesWanted(wanted);
        worker.request(kwtest::startUp());
        ASSERT_TRUE(worker.waitUntilFinished(60000));
        const auto frame = worker.take();
        ASSERT_TRUE(frame.has_value());
        EXPECT_TRUE(frame->result.hasPicture);
        ASSERT_EQ(frame->scenes != nullptr, wanted);
        if (wanted) {
            EXPECT_EQ(frame->scenes->byHeight.size(), std::size(kw::kHeightScales));
            EXPECT_EQ(frame->scenes->meshTriangles, frame->result.mesh.triangles.size());
        }
    }
}

// A large result's mesh is not kept once its pictures are made: only what a shown picture
// reads, and its size; a small one stays whole (its scenes may be made from it later).
TEST(SceneSimplify, TheWorkerKeepsOfALargeResultOnlyWhatItsPicturesRead) {
    kw::PreviewWorker worker([] {}, [](const kw::CrossingInputs &in,
                                       const std::stop_token &stop) { return kw::makePreview(in, stop); });
    for (const bool scenes : {true, false})
        for (const kw::CrossingInputs &in : {kwtest::startUp(), fineArcInputs()}) {
            const PreviewResult whole = kw::makePreview(in);
            const bool large = whole.mesh.triangles.size() > kw::kSceneQuickTriangles;
            worker.setScenesWanted(scenes);
            worker.request(in);
            ASSERT_TRUE(worker.waitUntilFinished(120000));
            const auto frame = worker.take();
            ASSERT_TRUE(frame.has_value());
            const PreviewResult &r = frame->result;
            EXPECT_EQ(frame->meshVertices, whole.mesh.vertices.size());
            EXPECT_EQ(frame->meshTriangles, whole.mesh.triangles.size());
            EXPECT_EQ(r.mesh.vertices.size(), large ? 0 : whole.mesh.vertices.size()) << large;
            EXPECT_EQ(r.mesh.triangles.size(), large ? 0 : whole.mesh.triangles.size());
            EXPECT_EQ(r.triangleIsVerge.size(), large ? 0 : whole.triangleIsVerge.size());
            EXPECT_EQ(r.triangleFacesDown.size(), large ? 0 : whole.triangleFacesDown.size());
            EXPECT_EQ(r.triangleCorner.size(), large ? 0 : whole.triangleCorner.size());
            EXPECT_EQ(r.vertexRow.size(), large ? 0 : whole.vertexRow.size());
            // The outlines are in the polygons.
            EXPECT_EQ(r.outline.size(), large ? 0 : whole.outline.size());
            EXPECT_EQ(r.subdivisionLine.size(), large ? 0 : whole.subdivisionLine.size());
            ASSERT_FALSE(frame->geometry.levels.empty());
            EXPECT_FALSE(frame->geometry.levels.front().outline.empty());
            // What the pictures read stays.
            EXPECT_TRUE(r.hasPicture);
            EXPECT_EQ(r.ends.size(), whole.ends.size());
            EXPECT_DOUBLE_EQ(r.bounds.maxX, whole.bounds.maxX);
            EXPECT_EQ(r.notes, whole.notes);
            EXPECT_FALSE(frame->geometry.levels.empty());
            ASSERT_EQ(frame->scenes != nullptr, scenes);
            if (scenes) {
                EXPECT_EQ(frame->scenes->meshTriangles, whole.mesh.triangles.size());
            }
            // The windows ask the worker again for a large result's scenes: its mesh is gone.
            EXPECT_EQ(kw::scenesNeedWorker(*frame), large);
        }
}

// A result shown at once keeps its mesh, so its scenes can be made from it later, however
// large it is.
TEST(SceneSimplify, AFrameShownAtOnceKeepsItsResultWhole) {
    const PreviewResult whole = kw::makePreview(kwtest::startUp());
    for (const bool scenes : {true, false}) {
        kw::PreviewFrame frame = kw::frameOf(kw::makePreview(kwtest::startUp()), scenes);
        EXPECT_EQ(frame.meshTriangles, whole.mesh.triangles.size());
        EXPECT_EQ(frame.result.mesh.triangles.size(), whole.mesh.triangles.size());
        EXPECT_FALSE(frame.geometry.levels.empty());
        ASSERT_EQ(frame.scenes != nullptr, scenes);
        if (!scenes) kw::addScenes(frame);
        ASSERT_NE(frame.scenes, nullptr);
        EXPECT_EQ(frame.scenes->drawnTriangles, whole.mesh.triangles.size());
    }
}

} // namespace
