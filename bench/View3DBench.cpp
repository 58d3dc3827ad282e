// The 3D view on the large crossing, drawn by whatever OpenGL the display offers; run it on a
// virtual X server for Mesa's software renderer (llvmpipe):
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/bench_view3d
// Measures one frame as the camera moves (the goal is one frame at 60 Hz, 16 ms), building
// the scene of a new result without OpenGL, and the whole update after an input change:
// taking the result, building and uploading the scene, drawing the frame.
#include "app/qt/PreviewPane.h"
#include "app/qt/View3D.h"
#include "tests/support/LargeCrossing.h"
#include "view/PreviewModel.h"
#include "view/Scene3D.h"

#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using kwtest::largeCrossing;

// A view of 500 × 450, the preview's size in the window, and a large one.
void sizes(benchmark::internal::Benchmark *b) {
    b->Args({500, 450})->Args({1000, 800});
}

struct ShownView {
    View3D view;
    explicit ShownView(const benchmark::State &state) {
        view.resize(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
        view.show();
        QTest::qWaitForWindowExposed(&view);
    }
};

void BM_View3DFrame(benchmark::State &state) {
    ShownView v(state);
    const kw::PreviewResult r = kw::makePreview(largeCrossing());
    v.view.setResult(r);
    v.view.drawNow(); // uploads
    for (auto _ : state) {
        // A turning camera, as while the user drags.
        v.view.camera().orbit(2, 0);
        v.view.drawNow();
    }
    state.counters["triangles"] = static_cast<double>(r.mesh.triangles.size());
}
BENCHMARK(BM_View3DFrame)->Apply(sizes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_View3DBuildScene(benchmark::State &state) {
    const kw::PreviewResult r = kw::makePreview(largeCrossing());
    const kw::ScenePalette palette{
        {0.3f, 0.3f, 0.4f}, {0.3f, 0.5f, 0.2f}, {0.7f, 0.8f, 0.5f}, {0.9f, 0.1f, 0.1f}};
    for (auto _ : state) {
        kw::Scene3D s = kw::buildScene(r, 1, palette);
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_View3DBuildScene)->Unit(benchmark::kMillisecond);

void BM_View3DUpdateAfterInput(benchmark::State &state) {
    ShownView v(state);
    const kw::PreviewResult r = kw::makePreview(largeCrossing());
    v.view.setResult(r);
    v.view.drawNow();
    for (auto _ : state) {
        v.view.setResult(r);
        v.view.drawNow();
    }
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
