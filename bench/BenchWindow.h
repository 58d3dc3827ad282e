// The real window for the benchmarks, in an empty folder, with nothing asked and nothing shown,
// its inputs set to one of the large crossings of tests/support/LargeCrossing.h; and a key
// typed into one of its boxes, timed until the box has painted it.
#pragma once

#include "app/MainWindow.h"
#include "app/Platform.h"
#include "app/PreviewInputs.h"
#include "app/qt/MainView.h"
#include "app/qt/PreviewPane.h"
#include "crossing/CrossingParameters.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace kwbench {

using Clock = std::chrono::steady_clock;
inline double ms(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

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

// The window offscreen (or on the display) with the inputs of `in`: one of the crossings
// built on kwtest::largeCrossing() (six branches of 60 degrees, subdivision, twelve verge
// segments), with its radii and arc step.
struct BenchWindow {
    QTemporaryDir folder;
    QString oldFolder = QDir::currentPath();
    SilentPlatform platform;
    std::unique_ptr<kw::MainView> view;
    explicit BenchWindow(const kw::CrossingInputs &in) {
        QDir::setCurrent(folder.path());
        view = std::make_unique<kw::MainView>(platform);
        kw::MainWindow &f = view->form();
        f.handle([&] {
            f.cboA4enable.setChecked(true);
            f.cboA5enable.setChecked(true);
            f.cboA6enable.setChecked(true);
            for (int j = 2; j <= 6; ++j)
                f.angleBox(j)->text = in.Winkel[static_cast<std::size_t>(j)];
            for (int j = 1; j <= 6; ++j)
                f.radiusBox(j)->text = in.Radius[static_cast<std::size_t>(j)];
            f.edtAWinkelExit();
            f.edtMinPhi.text = in.minWinkel;
            f.cboSubDiv.setChecked(true);
            f.cboRenable.setChecked(true);
            for (int s = 2; s <= kw::MaxSegments; ++s)
                f.spbRandAddClick();
            f.segmente = in.segmente;
            f.edtR1breite.text = "0.5";
            f.edtR1Winkel.text = "-15";
            f.edtR1TexEnde1.text = "0.0833333333333333";
        });
        view->syncFromModel();
    }
    ~BenchWindow() {
        view.reset();
        QDir::setCurrent(oldFolder);
    }
    void show() {
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get())) std::fprintf(stderr, "Fenster nicht sichtbar\n");
    }
    PreviewPane &pane() { return *view->preview(); }
    QLineEdit *box() { return qobject_cast<QLineEdit *>(view->widgetFor(view->form().edtARadius2)); }
    // Starts computing the window's current inputs, as when the quiet time ends.
    void startComputing() { pane().setInputs(kw::previewInputs(view->form())); }
};

// A key typed into a box of `w` while a picture is computed, until the box has painted it;
// with `computing` false the same keys with nothing computed, as the machine's own reference.
// Keys come 20 ms apart with a pause of 200 ms after every tenth, so that the quiet time ends
// now and then and new pictures start while typing goes on. Between keys the window's thread
// does not run: what arrived meanwhile (a finished picture, the quiet time's end) is handled
// before the key, within its measured time. With `letPicturesArrive`, the pause after every
// thirtieth key lasts until the picture being computed is finished, as when the user stops
// to look: however long a picture takes, some arrive while the keys are typed, and the keys
// after such an arrival (kKeysAfterPicture of them) count apart as well.
inline constexpr int kKeysAfterPicture = 3;
inline void typeWhileComputing(benchmark::State &state, BenchWindow &w, bool computing,
                               bool letPicturesArrive = false) {
    QLineEdit *box = w.box();
    box->setFocus();
    box->setCursorPosition(static_cast<int>(box->text().size()));
    PaintCounter counter;
    box->installEventFilter(&counter);
    // Keys during which a finished picture was taken in and painted count apart.
    int shown = 0;
    w.pane().onShown = [&shown](const kw::PreviewResult &) { ++shown; };
    if (computing) w.startComputing();
    double worst = 0, worstWithPicture = 0, first = 0, worstLater = 0, worstAfterPicture = 0;
    int typed = 0, whileComputing = 0, overFrame = 0, keysSincePicture = kKeysAfterPicture;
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
        const bool withPicture = shown != shownBefore;
        (withPicture ? worstWithPicture : worst) = std::max(withPicture ? worstWithPicture : worst, t);
        if (!withPicture && keysSincePicture < kKeysAfterPicture)
            worstAfterPicture = std::max(worstAfterPicture, t);
        keysSincePicture = withPicture ? 0 : keysSincePicture + 1;
        overFrame += t > 16 ? 1 : 0;
        // The first key also pays what the window does once (its first paint of the box with
        // the cursor, the fonts' first glyphs): apart from the others.
        (typed == 1 ? first : worstLater) = std::max(typed == 1 ? first : worstLater, t);
        std::this_thread::sleep_for(std::chrono::milliseconds(typed % 10 == 0 ? 200 : 20));
        if (letPicturesArrive && typed % 30 == 0) {
            const auto until = Clock::now() + std::chrono::seconds(60);
            while (w.pane().computing() && !w.pane().pictureWaiting() && Clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    state.counters["worst_ms"] = worst;
    state.counters["worst_with_picture_ms"] = worstWithPicture;
    state.counters["worst_after_picture_ms"] = worstAfterPicture;
    state.counters["first_ms"] = first;
    state.counters["worst_after_first_ms"] = worstLater;
    state.counters["over_16ms"] = overFrame;
    state.counters["pictures"] = shown;
    state.counters["while_computing"] = whileComputing;
    w.pane().onShown = nullptr;
    box->removeEventFilter(&counter);
    w.pane().waitForIdle();
}

} // namespace kwbench
