// The 3D view on the large crossing, drawn by whatever OpenGL the display offers; run it on a
// virtual X server for Mesa's software renderer (llvmpipe):
//   xvfb-run -a -s "-screen 0 1700x1100x24" build/bench_view3d
// (the window side by side is 1560 pixels wide).
// Measures one frame as the camera moves (the goal is one frame at 60 Hz, 16 ms), building
// the scenes of a new result without OpenGL (on the preview's worker), and what the window's
// thread does after an input change: taking the scenes, uploading one, drawing the frame. Each on the large
// crossing (crossing:0) and the heavy one (crossing:1, wide corners at a very fine arc step);
// rss_mb is the program's resident memory afterwards (it holds what earlier benchmarks left).
// The window's own memory is measured in a fresh process of this program (BM_View3DWindowMemory),
// and a key typed into a box of the window in "3D" and "Nebeneinander" while the heavy
// crossing's picture is computed (BM_KeystrokeWhileComputing3D, goal: under 16 ms).
#include "app/qt/PreviewArea.h"
#include "app/qt/PreviewPane.h"
#include "app/qt/View3D.h"
#include "bench/BenchWindow.h"
#include "tests/support/LargeCrossing.h"
#include "view/PreviewModel.h"
#include "view/Scene3D.h"

#include <QApplication>
#include <QProcess>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stop_token>
#include <thread>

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

// A line of /proc/self/status in MB: "VmRSS" (resident now) or "VmHWM" (the most ever resident).
double statusMb(const char *key) {
    double kb = 0;
    if (FILE *f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t n = std::strlen(key);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, key, n) == 0 && line[n] == ':') kb = std::atof(line + n + 1);
        std::fclose(f);
    }
    return kb / 1024.0;
}

double residentMb() {
    return statusMb("VmRSS");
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

// --- the window ----------------------------------------------------------------------------

// The window as large as a map maker would make it, showing `mode`: side by side wide enough
// for both views (narrower, the window shows the 3D view alone).
struct HeavyWindow : kwbench::BenchWindow {
    explicit HeavyWindow(PreviewArea::Mode mode) : BenchWindow(heavyCrossing()) {
        view->resize(mode == PreviewArea::Mode::SideBySide ? 1560 : 1280, 1000);
        show();
        view->previewArea()->setMode(mode);
        // The view's window shows and draws its first frame (its context and shaders made)
        // when the user switches, and the window settles, before any key: not within the
        // first key measured.
        if (View3D *v = view->previewArea()->view3D(); v && mode != PreviewArea::Mode::Top)
            if (!QTest::qWaitForWindowExposed(v->surface()))
                std::fprintf(stderr, "3D-Ansicht nicht sichtbar\n");
        QTest::qWait(300);
    }
    // Computes the window's inputs and lets the window show the picture and free the last one.
    void computeAndShow() {
        startComputing();
        pane().waitForIdle();
        QTest::qWait(500);
    }
};

constexpr const char *kMemoryRun = "--memory-run";

// The most anonymous memory (the heap, not the mapped files of Qt, Mesa and LLVM) resident
// while it runs, looked at every 2 ms: a shorter peak between two looks is missed.
class AnonymousPeak {
  public:
    AnonymousPeak()
        : thread_([this](const std::stop_token &stop) {
              while (!stop.stop_requested()) {
                  peak_ = std::max(peak_.load(), statusMb("RssAnon"));
                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
              }
          }) {}
    double mb() const { return peak_; }

  private:
    std::atomic<double> peak_{0};
    std::jthread thread_;
};

// In a fresh process: the window in "3D" with the heavy crossing at an arc step of 15 degrees
// (resident memory: the reference), then at its own fine step (resident memory once it is
// shown, and the most ever resident after a second heavy picture replaced it, as after a key
// typed), then at 15 degrees again (resident memory after it). Prints the four figures in MB,
// then the most anonymous memory seen and the file-backed and shared memory resident at the end.
int measureWindowMemory() {
    AnonymousPeak anonymous;
    HeavyWindow w(PreviewArea::Mode::ThreeD);
    kw::MainWindow &f = w.view->form();
    auto arcStep = [&](const char *step) {
        f.handle([&f, step] { f.edtMinPhi.text = step; });
        w.view->syncFromModel();
        w.computeAndShow();
    };
    arcStep("15");
    const double simple = statusMb("VmRSS");
    arcStep(heavyCrossing().minWinkel.c_str());
    const double heavy = statusMb("VmRSS");
    w.computeAndShow();
    const double peak = statusMb("VmHWM");
    arcStep("15");
    std::printf("%.1f %.1f %.1f %.1f %.1f %.1f\n", simple, heavy, peak, statusMb("VmRSS"), anonymous.mb(),
                statusMb("RssFile") + statusMb("RssShmem"));
    return 0;
}

void BM_View3DWindowMemory(benchmark::State &state) {
    double simple = 0, heavy = 0, peak = 0, after = 0, anonymousPeak = 0, files = 0;
    for (auto _ : state) {
        QProcess run;
        run.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kMemoryRun)});
        if (!run.waitForFinished(600000) ||
            std::sscanf(run.readAllStandardOutput().constData(), "%lf %lf %lf %lf %lf %lf", &simple, &heavy,
                        &peak, &after, &anonymousPeak, &files) != 6) {
            state.SkipWithError("the measuring run failed");
            return;
        }
    }
    state.counters["simple_rss_mb"] = simple;
    state.counters["heavy_rss_mb"] = heavy;
    state.counters["peak_mb"] = peak;
    state.counters["simple_after_rss_mb"] = after;
    // Of the most ever resident: the heap's share (sampled), and what the libraries' mapped
    // files and shared memory hold besides.
    state.counters["peak_anon_sampled_mb"] = anonymousPeak;
    state.counters["file_shared_rss_mb"] = files;
}
BENCHMARK(BM_View3DWindowMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// A key typed into a radius box while the heavy crossing's picture is computed, until the box
// has painted it: in "3D" (mode:1) and "Nebeneinander" (mode:2), and in "Draufsicht" (mode:0)
// as the reference of the same window without the 3D view. Now and then typing pauses until
// the picture is there, so that heavy pictures arrive while keys are typed in every mode
// (pictures: how many; worst_after_picture_ms: the worst of the keys right after one).
void BM_KeystrokeWhileComputing3D(benchmark::State &state) {
    const auto mode = static_cast<PreviewArea::Mode>(state.range(0));
    HeavyWindow w(mode);
    if (w.view->previewArea()->mode() != mode) {
        state.SkipWithError("the window does not show the mode asked for");
        return;
    }
    kwbench::typeWhileComputing(state, w, true, true);
}
BENCHMARK(BM_KeystrokeWhileComputing3D)
    ->ArgName("mode")
    ->Arg(1)
    ->Arg(2)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], kMemoryRun) == 0) return measureWindowMemory();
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
