// The 3D view on the large crossing, drawn by whatever OpenGL the display offers; run it on a
// virtual X server for Mesa's software renderer (llvmpipe):
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_view3d
// Measures one frame as the camera moves (the goal is one frame at 60 Hz, 16 ms), building
// the scenes of a new result without OpenGL (on the preview's worker), and what the window's
// thread does after an input change: taking the scenes, uploading one, drawing the frame. Each on the large
// crossing (crossing:0) and the heavy one (crossing:1, wide corners at a very fine arc step);
// rss_mb is the program's resident memory afterwards.
#include "app/qt/PreviewPane.h"
#include "app/qt/View3D.h"
#include "tests/support/LargeCrossing.h"
#include "view/PreviewModel.h"
#include "view/Scene3D.h"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include <unistd.h>

namespace {

using kwtest::heavyCrossing;
using kwtest::largeCrossing;

// A view of 500 × 450, the preview's size in the window, and a large one; the heavy crossing
// at the large size only.
void sizes(benchmark::internal::Benchmark *b) {
    b->ArgNames({"w", "h", "crossing"})->Args({500, 450, 0})->Args({1000, 800, 0})->Args({1000, 800, 1});
}

kw::CrossingInputs crossing(const benchmark::State &state, int arg) {
    return state.range(arg) == 0 ? largeCrossing() : heavyCrossing();
}

// Resident memory in MB, from the kernel's count of the process's pages.
double residentMb() {
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

struct ShownView {
    View3D view;
    explicit ShownView(const benchmark::State &state) {
        view.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
        view.show();
        if (!QTest::qWaitForWindowExposed(&view)) std::fprintf(stderr, "Ansicht nicht sichtbar\n");
    }
};

void BM_View3DFrame(benchmark::State &state) {
    ShownView v(state);
    const kw::PreviewResult r = kw::makePreview(crossing(state, 2));
    v.view.setResult(r);
    v.view.drawNow(); // uploads
    for (auto _ : state) {
        // A turning camera, as while the user drags.
        v.view.camera().orbit(2, 0);
        v.view.drawNow();
    }
    state.counters["triangles"] = static_cast<double>(r.mesh.triangles.size());
    state.counters["rss_mb"] = residentMb();
}
BENCHMARK(BM_View3DFrame)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_View3DBuildScene(benchmark::State &state) {
    const kw::PreviewResult r = kw::makePreview(crossing(state, 0));
    const kw::ScenePalette palette{
        {0.3f, 0.3f, 0.4f}, {0.3f, 0.5f, 0.2f}, {0.7f, 0.8f, 0.5f}, {0.9f, 0.1f, 0.1f}};
    std::size_t drawn = 0;
    for (auto _ : state) {
        kw::SceneSet s = kw::buildSceneSet(r, palette);
        drawn = s.drawnTriangles;
        benchmark::DoNotOptimize(s);
    }
    state.counters["triangles"] = static_cast<double>(r.mesh.triangles.size());
    state.counters["drawn"] = static_cast<double>(drawn);
}
BENCHMARK(BM_View3DBuildScene)->ArgName("crossing")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_View3DUpdateAfterInput(benchmark::State &state) {
    ShownView v(state);
    const kw::PreviewResult r = kw::makePreview(crossing(state, 2));
    const auto scenes = std::make_shared<const kw::SceneSet>(kw::buildSceneSet(r, kw::scenePalette()));
    v.view.setScenes(r, scenes);
    v.view.drawNow();
    for (auto _ : state) {
        v.view.setScenes(r, scenes);
        v.view.drawNow();
    }
    state.counters["rss_mb"] = residentMb();
}
BENCHMARK(BM_View3DUpdateAfterInput)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    const QString problem = View3D::openGLProblem();
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
