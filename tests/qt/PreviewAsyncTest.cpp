// The pane computes its pictures on a worker thread: the newest inputs win, the last
// picture stays with a "berechne …" note meanwhile, and an overtaken picture never shows.
#include "tests/support/PreviewCrossings.h"
#include "tests/support/PreviewGate.h"

#include "app/qt/PreviewPane.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace pvtest;
using kwtest::Gate;

namespace {

constexpr int W = 500, H = 450;

// The start-up crossing with a road of `breite` metres: branch 1 ends at x = ±breite/2.
kw::CrossingInputs road(const char *breite) {
    kw::CrossingInputs in = startUp();
    in.Breite = breite;
    return in;
}

// How far the crossing reaches across; a wider road reaches further.
double extent(const kw::PreviewResult &r) {
    return r.bounds.maxX - r.bounds.minX;
}
double extentOf(const char *breite) {
    return extent(kw::makePreview(road(breite)));
}

bool hasLabel(const PreviewPane &pane, PreviewPane::Label::Kind kind) {
    const auto labels = pane.labels();
    return std::any_of(labels.begin(), labels.end(), [kind](const auto &l) { return l.kind == kind; });
}

struct Async : ::testing::Test {
    // The gate and the list outlive the pane, whose worker may still use them.
    Gate gate;
    std::vector<kw::PreviewResult> shown; // what the listener was told, in order
    std::unique_ptr<PreviewPane> pane = std::make_unique<PreviewPane>();
    Async() {
        pane->resize(W, H);
        pane->setResultListener([this](const kw::PreviewResult &r) { shown.push_back(r); });
    }
    ~Async() override { gate.open(); }
};

} // namespace

TEST_F(Async, APictureArrivesThroughTheEventLoop) {
    ASSERT_GT(extentOf("9"), extentOf("7") + 1);
    ASSERT_GT(extentOf("11"), extentOf("9") + 1);
    pane->setInputs(road("9"));
    EXPECT_TRUE(pane->computing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane->computing(); }, 20000));
    ASSERT_TRUE(pane->result().hasPicture) << pane->result().message;
    EXPECT_DOUBLE_EQ(extent(pane->result()), extentOf("9"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].outline.size(), pane->result().outline.size());
    EXPECT_FALSE(hasLabel(*pane, PreviewPane::Label::Kind::Busy));
}

TEST_F(Async, TheLastPictureStaysWithTheBusyNoteUntilTheNewOneIsThere) {
    pane->setInputs(road("7"));
    ASSERT_TRUE(pane->waitForIdle());
    const QImage before = pane->grab().toImage();
    const QPoint centre = pane->toWidget(0, 0).toPoint();

    pane->setComputation(gate.computation(false));
    pane->setInputs(road("11"));
    ASSERT_TRUE(gate.started(1));
    EXPECT_TRUE(pane->computing());
    EXPECT_FALSE(pane->waitForIdle(50)); // the gate is shut
    EXPECT_DOUBLE_EQ(extent(pane->result()), extentOf("7"));
    // The old picture with the note over it, at the bottom right.
    const QImage busy = pane->grab().toImage();
    EXPECT_EQ(busy.pixelColor(centre), PreviewPane::roadColor());
    const auto labels = pane->labels();
    const auto note = std::find_if(labels.begin(), labels.end(),
                                   [](const auto &l) { return l.kind == PreviewPane::Label::Kind::Busy; });
    ASSERT_NE(note, labels.end());
    EXPECT_EQ(note->text, QStringLiteral("berechne …"));
    EXPECT_GT(note->rect.left(), W / 2);
    EXPECT_GT(note->rect.top(), H / 2);
    EXPECT_NE(busy.copy(note->rect.toRect()), before.copy(note->rect.toRect()));

    gate.open();
    ASSERT_TRUE(pane->waitForIdle());
    EXPECT_FALSE(pane->computing());
    EXPECT_DOUBLE_EQ(extent(pane->result()), extentOf("11"));
    EXPECT_FALSE(hasLabel(*pane, PreviewPane::Label::Kind::Busy));
    EXPECT_EQ(shown.size(), 2u);
}

// Whether the overtaken computation stops at the request or runs to its end, its picture
// never reaches the pane.
class Overtaken : public Async, public ::testing::WithParamInterface<bool> {};

TEST_P(Overtaken, AnOvertakenPictureIsNeverShown) {
    const bool honourStop = GetParam();
    pane->setComputation(gate.computation(honourStop));
    pane->setInputs(road("9"));
    ASSERT_TRUE(gate.started(1));
    pane->setInputs(road("11"));
    if (honourStop) {
        ASSERT_TRUE(gate.started(2)); // the first one left the gate when asked to stop
        EXPECT_EQ(gate.stopsSeen(), 1);
    }
    gate.open();
    ASSERT_TRUE(gate.finished(2));
    ASSERT_TRUE(pane->waitForIdle());
    // Posted deliveries of either computation have run by now, too.
    QCoreApplication::processEvents();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_DOUBLE_EQ(extent(shown[0]), extentOf("11"));
    EXPECT_DOUBLE_EQ(extent(pane->result()), extentOf("11"));
}

INSTANTIATE_TEST_SUITE_P(Computation, Overtaken, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "StopsWhenAsked" : "RunsToItsEnd"; });

TEST_F(Async, AResultShownAtOnceOvertakesARunningComputation) {
    pane->setComputation(gate.computation(false));
    pane->setInputs(road("9"));
    ASSERT_TRUE(gate.started(1));
    kw::PreviewResult message;
    message.message = "Eingaben nicht lesbar: 'x' ist kein gültiger Gleitkommawert";
    pane->setResult(message);
    EXPECT_FALSE(pane->computing());
    gate.open();
    ASSERT_TRUE(gate.finished(1));
    EXPECT_TRUE(pane->waitForIdle());
    QCoreApplication::processEvents();
    EXPECT_FALSE(pane->result().hasPicture);
    EXPECT_EQ(pane->result().message, message.message);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, message.message);
}

TEST_F(Async, ClosingThePaneStopsTheRunningComputation) {
    pane->setComputation(gate.computation(true));
    pane->setInputs(road("9"));
    ASSERT_TRUE(gate.started(1));
    pane.reset(); // returns once the computation has stopped at the request
    EXPECT_EQ(gate.stopsSeen(), 1);
    ASSERT_TRUE(gate.finished(1));
    // Nothing the worker posted reaches the pane that is gone.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.empty());
}
