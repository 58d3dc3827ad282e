// The live preview on the large crossing: regenerating the picture data, painting it, and
// both together as one update while typing (the goal is one frame, under 16 ms).
#include "app/PreviewModel.h"
#include "app/qt/PreviewPane.h"
#include "tests/support/LargeCrossing.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using kwtest::largeCrossing;

constexpr int kWidth = 500, kHeight = 450;

void BM_PreviewRegenerate(benchmark::State &state) {
    const kw::CrossingInputs in = largeCrossing();
    std::size_t triangles = 0;
    for (auto _ : state) {
        kw::PreviewResult r = kw::makePreview(in);
        triangles = r.mesh.triangles.size();
        benchmark::DoNotOptimize(r);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_PreviewRegenerate)->Unit(benchmark::kMillisecond);

void BM_PreviewSetResult(benchmark::State &state) {
    // Turning a finished result into the pane's paths (once per result).
    PreviewPane pane;
    pane.resize(kWidth, kHeight);
    const kw::PreviewResult r = kw::makePreview(largeCrossing());
    for (auto _ : state)
        pane.setResult(r);
}
BENCHMARK(BM_PreviewSetResult)->Unit(benchmark::kMillisecond);

void BM_PreviewPaint(benchmark::State &state) {
    PreviewPane pane;
    pane.resize(kWidth, kHeight);
    pane.setInputs(largeCrossing());
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        pane.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PreviewPaint)->Unit(benchmark::kMillisecond);

void BM_PreviewUpdateAndPaint(benchmark::State &state) {
    PreviewPane pane;
    pane.resize(kWidth, kHeight);
    const kw::CrossingInputs in = largeCrossing();
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        pane.setInputs(in);
        pane.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PreviewUpdateAndPaint)->Unit(benchmark::kMillisecond);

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
