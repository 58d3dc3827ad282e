// The live preview: regenerating the picture data, painting it, and both together as one
// update, on the large crossing (arc step 1 degree) and the fine one (0.01 degree, about a
// million vertices). With the fine one, the real window offscreen: the time from a keystroke
// in a box to the box showing it while such a picture is being computed (the goal is one
// frame, under 16 ms), and the time from a keystroke to its new picture on screen.
#include "app/qt/PreviewPane.h"
#include "bench/BenchWindow.h"
#include "tests/support/LargeCrossing.h"
#include "view/PreviewGeometry.h"
#include "view/PreviewModel.h"

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using kwtest::fineCrossing;
using kwtest::largeCrossing;

constexpr int kWidth = 500, kHeight = 450;

kw::CrossingInputs crossing(const benchmark::State &state) {
    return state.range(0) == 0 ? largeCrossing() : fineCrossing();
}
void steps(benchmark::internal::Benchmark *b) {
    b->ArgName("fine")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}

void BM_PreviewRegenerate(benchmark::State &state) {
    const kw::CrossingInputs in = crossing(state);
    std::size_t triangles = 0;
    for (auto _ : state) {
        kw::PreviewResult r = kw::makePreview(in);
        triangles = r.mesh.triangles.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_PreviewRegenerate)->Apply(steps);

void BM_PreviewGeometry(benchmark::State &state) {
    // Turning a finished result into the pane's polygons (on the worker, once per result).
    const kw::PreviewResult r = kw::makePreview(crossing(state));
    for (auto _ : state) {
        kw::PreviewGeometry g = kw::buildPreviewGeometry(r);
        benchmark::DoNotOptimize(g);
    }
}
BENCHMARK(BM_PreviewGeometry)->Apply(steps);

void BM_PreviewSetResult(benchmark::State &state) {
    // A result shown at once: its polygons built on the calling thread.
    PreviewPane pane;
    pane.resize(kWidth, kHeight);
    const kw::PreviewResult r = kw::makePreview(crossing(state));
    for (auto _ : state)
        pane.setResult(r);
}
BENCHMARK(BM_PreviewSetResult)->Apply(steps);

void BM_PreviewPaint(benchmark::State &state) {
    // The picture drawn afresh: the pane's height changes by a pixel each time, so that the
    // picture it keeps between paints never serves.
    PreviewPane pane;
    pane.resize(kWidth, kHeight);
    pane.setInputs(crossing(state));
    pane.waitForIdle();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        pane.resize(kWidth, kHeight - (i++ % 2));
        pane.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PreviewPaint)->Apply(steps);

void BM_PreviewUpdateAndPaint(benchmark::State &state) {
    // One whole update: computed on the worker, shown, painted.
    PreviewPane pane;
    pane.resize(kWidth, kHeight);
    const kw::CrossingInputs in = crossing(state);
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        pane.setInputs(in);
        pane.waitForIdle();
        pane.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PreviewUpdateAndPaint)->Apply(steps);

// --- the window ---------------------------------------------------------------------------

using kwbench::Clock;
using kwbench::ms;

// The window offscreen, its inputs set to the fine crossing: six branches of 60 degrees,
// radii 10, subdivision, twelve verge segments, step 0.01 degree.
struct FineWindow : kwbench::BenchWindow {
    FineWindow() : BenchWindow(fineCrossing()) { show(); }
};

// A key typed into a box while the fine picture is computed, until the box has painted it;
// with computing:0 the same keys with nothing computed, as the machine's own reference.
void BM_KeystrokeWhileComputing(benchmark::State &state) {
    FineWindow w;
    kwbench::typeWhileComputing(state, w, state.range(0) != 0);
}
BENCHMARK(BM_KeystrokeWhileComputing)
    ->ArgName("computing")
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

// A key typed into a box until the pane has painted the fine picture of the new inputs,
// after the quiet time of PreviewPane::kDebounceMs.
void BM_KeystrokeToNewPicture(benchmark::State &state) {
    FineWindow w;
    QLineEdit *box = w.box();
    box->setFocus();
    box->setCursorPosition(static_cast<int>(box->text().size()));
    kwbench::PaintCounter counter;
    w.pane().installEventFilter(&counter);
    // The paint that counts is the first after the picture is taken in. The window's thread
    // waits in its event loop as it does for a user, leaving the processor to the worker.
    QEventLoop loop;
    bool shownNew = false;
    w.pane().onShown = [&shownNew](const kw::PreviewResult &) { shownNew = true; };
    counter.painted = [&] {
        if (shownNew) QTimer::singleShot(0, &loop, [&loop] { loop.quit(); });
    };
    w.startComputing();
    w.pane().waitForIdle();
    int typed = 0;
    std::size_t triangles = 0;
    for (auto _ : state) {
        shownNew = false;
        const auto key = typed++ % 2 == 0 ? Qt::Key_1 : Qt::Key_Backspace;
        const auto t0 = Clock::now();
        QTest::keyClick(box, key);
        loop.exec();
        state.SetIterationTime(ms(t0, Clock::now()) / 1000);
        triangles = w.pane().meshTriangles();
    }
    counter.painted = nullptr;
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_KeystrokeToNewPicture)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    // Painting needs no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
