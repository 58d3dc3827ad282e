// The live preview: regenerating the picture data, painting it, and both together as one
// update, on the large crossing (arc step 1 degree) and the fine one (0.01 degree, about a
// million vertices). With the fine one, the real window offscreen: the time from a keystroke
// in a box to the box showing it while such a picture is being computed (the goal is one
// frame, under 16 ms), and the time from a keystroke to its new picture on screen.
#include "app/MainWindow.h"
#include "app/Platform.h"
#include "app/PreviewInputs.h"
#include "app/qt/MainView.h"
#include "app/qt/PreviewPane.h"
#include "tests/support/LargeCrossing.h"
#include "view/PreviewGeometry.h"
#include "view/PreviewModel.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>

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

// Nothing is asked and nothing is shown.
class SilentPlatform : public kw::Platform {
  public:
    std::optional<std::string> openDialog(const kw::FileDialogOptions &) override { return std::nullopt; }
    std::optional<std::string> saveDialog(const kw::FileDialogOptions &) override { return std::nullopt; }
    void warningBox(const std::string &) override {}
    void informationBox(const std::string &) override {}
    void errorBox(const std::string &message) override { std::fprintf(stderr, "%s\n", message.c_str()); }
    bool question(const std::string &) override { return false; }
    void setClipboardText(const std::string &) override {}
    char decimalSeparator() override { return '.'; }
    std::string currentDirectory() override { return "."; }
};

// Counts the paint events of one widget.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    std::function<void()> painted; // after each paint event reached the filter
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (painted) painted();
        }
        return false;
    }
};

// The window offscreen in an empty folder, its inputs set to the fine crossing: six
// branches of 60 degrees, radii 10, subdivision, twelve verge segments, step 0.01 degree.
struct FineWindow {
    QTemporaryDir folder;
    QString oldFolder = QDir::currentPath();
    SilentPlatform platform;
    std::unique_ptr<kw::MainView> view;

    FineWindow() {
        QDir::setCurrent(folder.path());
        view = std::make_unique<kw::MainView>(platform);
        kw::MainWindow &f = view->form();
        const kw::CrossingInputs fine = fineCrossing();
        f.handle([&] {
            f.cboA4enable.setChecked(true);
            f.cboA5enable.setChecked(true);
            f.cboA6enable.setChecked(true);
            for (int j = 2; j <= 6; ++j)
                f.angleBox(j)->text = fine.Winkel[static_cast<std::size_t>(j)];
            for (int j = 1; j <= 6; ++j)
                f.radiusBox(j)->text = fine.Radius[static_cast<std::size_t>(j)];
            f.edtAWinkelExit();
            f.edtMinPhi.text = fine.minWinkel;
            f.cboSubDiv.setChecked(true);
            f.cboRenable.setChecked(true);
            for (int s = 2; s <= kw::MaxSegments; ++s)
                f.spbRandAddClick();
            f.segmente = fine.segmente;
            f.edtR1breite.text = "0.5";
            f.edtR1Winkel.text = "-15";
            f.edtR1TexEnde1.text = "0.0833333333333333";
        });
        view->syncFromModel();
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get())) std::fprintf(stderr, "Fenster nicht sichtbar\n");
    }
    ~FineWindow() {
        view.reset();
        QDir::setCurrent(oldFolder);
    }
    PreviewPane &pane() { return *view->preview(); }
    QLineEdit *box() { return qobject_cast<QLineEdit *>(view->widgetFor(view->form().edtARadius2)); }
    // Starts computing the window's current inputs, as when the quiet time ends.
    void startComputing() { pane().setInputs(kw::previewInputs(view->form())); }
};

using Clock = std::chrono::steady_clock;
double ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// A key typed into a box while the fine picture is computed, until the box has painted it;
// with computing:0 the same keys with nothing computed, as the machine's own reference.
// Keys come 20 ms apart with a pause of 200 ms after every tenth, so that the quiet time
// ends now and then and new pictures start and arrive while typing goes on. Between keys
// the window's thread does not run: what arrived meanwhile (a finished picture, the quiet
// time's end) is handled before the key, within its measured time.
void BM_KeystrokeWhileComputing(benchmark::State &state) {
    const bool computing = state.range(0) != 0;
    FineWindow w;
    QLineEdit *box = w.box();
    box->setFocus();
    box->setCursorPosition(static_cast<int>(box->text().size()));
    PaintCounter counter;
    box->installEventFilter(&counter);
    // Keys during which a finished picture was taken in and painted count apart.
    int shown = 0;
    w.pane().onShown = [&shown](const kw::PreviewResult &) { ++shown; };
    if (computing) w.startComputing();
    double worst = 0, worstWithPicture = 0;
    int typed = 0, whileComputing = 0, overFrame = 0;
    for (auto _ : state) {
        if (computing && !w.pane().computing()) w.startComputing();
        whileComputing += w.pane().computing() ? 1 : 0;
        const QString before = box->text();
        const int paints = counter.paints, shownBefore = shown;
        // Type a digit, then take it back: the text stays short.
        const auto key = typed++ % 2 == 0 ? Qt::Key_1 : Qt::Key_Backspace;
        const auto t0 = Clock::now();
        QTest::keyClick(box, key);
        while (box->text() == before || counter.paints == paints)
            QCoreApplication::processEvents();
        const double t = ms(t0, Clock::now());
        state.SetIterationTime(t / 1000);
        (shown == shownBefore ? worst : worstWithPicture) =
            std::max(shown == shownBefore ? worst : worstWithPicture, t);
        overFrame += t > 16 ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(typed % 10 == 0 ? 200 : 20));
    }
    state.counters["worst_ms"] = worst;
    state.counters["worst_with_picture_ms"] = worstWithPicture;
    state.counters["over_16ms"] = overFrame;
    state.counters["pictures"] = shown;
    state.counters["while_computing"] = whileComputing;
    w.pane().waitForIdle();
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
    PaintCounter counter;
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
        triangles = w.pane().result().mesh.triangles.size();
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
