// The live preview on the large crossing: regenerating the picture data, painting it, and
// both together as one update while typing (the goal is one frame, under 16 ms).
#include "app/PreviewModel.h"
#include "app/qt/PreviewPane.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// Six branches of 60 degrees, radii 10, arc step 1 degree, width subdivision and a verge of
// twelve segments.
kw::CrossingInputs largeCrossing() {
    kw::CrossingInputs in;
    in.enabled[4] = in.enabled[5] = in.enabled[6] = true;
    for (int j = 2; j <= 6; ++j)
        in.Winkel[static_cast<std::size_t>(j)] = "60";
    for (int j = 1; j <= 6; ++j)
        in.Radius[static_cast<std::size_t>(j)] = "10";
    in.minWinkel = std::string("1"); // a temporary: GCC 12 warns falsely (-Wrestrict) on a literal here
    in.SubDiv = true;
    in.RandEnabled = true;
    in.nSegments = kw::MaxSegments;
    for (int s = 1; s <= kw::MaxSegments; ++s)
        in.segmente[static_cast<std::size_t>(s)] = {0.5, s % 2 ? -15.0 : 10.0, s / 12.0};
    return in;
}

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
