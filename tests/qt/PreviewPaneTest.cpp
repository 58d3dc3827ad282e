// The preview pane, painted offscreen into images.
#include "tests/support/Crossings.h"
#include "tests/support/PreviewCrossings.h"

#include "app/qt/PreviewPane.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace pvtest;

namespace {

constexpr int W = 500, H = 450;

QImage picture(PreviewPane &pane) {
    return pane.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int countColour(const QImage &img, const QColor &c) {
    const QRgb want = c.rgb();
    int n = 0;
    for (int y = 0; y < img.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x)
            n += (line[x] | 0xff000000u) == want ? 1 : 0;
    }
    return n;
}

// Pixels much darker than the background, as text leaves them.
int countDark(const QImage &img, const QRect &area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(img.pixel(x, y)) < 120 ? 1 : 0;
    return n;
}

struct Pane : ::testing::Test {
    PreviewPane pane;
    Pane() { pane.resize(W, H); }
    // Computes `in` and waits until its picture is shown.
    void show(const kw::CrossingInputs &in) {
        pane.setInputs(in);
        ASSERT_TRUE(pane.waitForIdle());
        ASSERT_FALSE(pane.computing());
    }
};

} // namespace

TEST_F(Pane, StartUpCrossingShowsRoadInTheMiddleAndBackgroundInAnEmptyCorner) {
    show(startUp());
    const QImage img = picture(pane);
    ASSERT_EQ(img.size(), QSize(W, H));
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            ASSERT_EQ(QColor(img.pixel(W / 2 + dx, H / 2 + dy)), PreviewPane::roadColor()) << dx << "," << dy;
    // The crossing centre itself is road too.
    const QPoint centre = pane.toWidget(0, 0).toPoint();
    EXPECT_EQ(QColor(img.pixel(centre)), PreviewPane::roadColor());
    EXPECT_EQ(QColor(img.pixel(W - 3, 2)), PreviewPane::backgroundColor());
    EXPECT_EQ(countColour(img, PreviewPane::warningColor()), 0);
}

TEST_F(Pane, BranchOnePointsUpAndTheOthersFollowCounterClockwise) {
    show(startUp());
    const QPointF c = pane.toWidget(0, 0);
    const auto &ends = pane.result().ends;
    ASSERT_EQ(ends.size(), 3u);
    const QPointF e1 = pane.toWidget(ends[0].x, ends[0].z) - c;
    const QPointF e2 = pane.toWidget(ends[1].x, ends[1].z) - c;
    EXPECT_LT(e1.y(), 0); // up on screen
    EXPECT_NEAR(e1.x(), 0, 1e-6);
    EXPECT_LT(e2.x(), 0); // 120 degrees counter-clockwise from up: down and to the left
    EXPECT_GT(e2.y(), 0);
    // Road under the end of branch 1, a little inside it.
    const QImage img = picture(pane);
    const QPointF inside = c + e1 * 0.9;
    EXPECT_EQ(QColor(img.pixel(inside.toPoint())), PreviewPane::roadColor());
}

TEST_F(Pane, ChangingARadiusChangesThePicture) {
    kw::CrossingInputs in = startUp();
    show(in);
    const QImage before = picture(pane);
    in.Radius[2] = std::string("9"); // a temporary: GCC 12 warns falsely (-Wrestrict) on a literal here
    show(in);
    const QImage after = picture(pane);
    EXPECT_NE(before, after);
    EXPECT_GT(countColour(after, PreviewPane::roadColor()), 1000);
}

TEST_F(Pane, ConnectorsShowOnlyWithTheSplinesOnWithAHeadOnEach) {
    kw::CrossingInputs in = kwtest::fourBranches90();
    show(in);
    EXPECT_EQ(countColour(picture(pane), PreviewPane::connectorColor()), 0);
    in.SplinesErzeugen = true;
    show(in);
    const QImage right = picture(pane);
    ASSERT_EQ(pane.result().connectors.size(), 12u);
    EXPECT_GT(countColour(right, PreviewPane::connectorColor()), 300);
    // Around the middle of each head, where it is widest, the fill covers more of a 7×7 square
    // than a line alone, about a pixel wide, could (up to 10 where two lines cross).
    for (const kw::Connector &c : pane.result().connectors) {
        const kw::ConnectorHeading h = kw::connectorHeading(c);
        const QPoint at = pane.toWidget(h.at.x, h.at.z).toPoint();
        EXPECT_GE(
            countColour(right.copy(QRect(at - QPoint(3, 3), QSize(7, 7))), PreviewPane::connectorColor()), 12)
            << c.from << "-" << c.to;
    }
    // Left-hand traffic moves every lane across the centre line: another picture.
    in.SplinesLinksverkehr = true;
    show(in);
    EXPECT_NE(picture(pane), right);
}

TEST_F(Pane, UnreadableInputShowsTheMessageInsteadOfTheOldPicture) {
    show(startUp());
    ASSERT_GT(countColour(picture(pane), PreviewPane::roadColor()), 1000);

    kw::CrossingInputs in = startUp();
    in.Radius[3] = "drei";
    show(in);
    const QImage img = picture(pane);
    EXPECT_FALSE(pane.result().hasPicture);
    EXPECT_EQ(countColour(img, PreviewPane::roadColor()), 0);
    EXPECT_EQ(countColour(img, PreviewPane::outlineColor()), 0);
    // The message stands in the middle band; above and below it there is only background.
    EXPECT_GT(countDark(img, QRect(0, H / 2 - 30, W, 60)), 50);
    EXPECT_EQ(countDark(img, QRect(0, 0, W, H / 4)), 0);
    EXPECT_EQ(countDark(img, QRect(0, 3 * H / 4, W, H / 4)), 0);
}

TEST_F(Pane, FoldedVergeAppearsInTheWarningColour) {
    const QRect noteArea(0, 0, W / 4, 40);
    show(radiiWithFlatVerge("5", "5", "5", 3.0));
    const QImage flat = picture(pane);
    EXPECT_EQ(countColour(flat, PreviewPane::warningColor()), 0);
    EXPECT_EQ(countDark(flat, noteArea), 0);

    show(radiiWithFlatVerge("0.5", "5", "5", 3.0));
    const QImage folded = picture(pane);
    EXPECT_GT(countColour(folded, PreviewPane::warningColor()), 50);
    // Its note is written into the pane, at the top left.
    EXPECT_GT(countDark(folded, noteArea), 20);
}

TEST_F(Pane, ScheduledInputsAreReadOnceAfterTheQuietTime) {
    show(startUp());
    int calls = 0;
    kw::CrossingInputs bad = startUp(), wide = startUp();
    bad.Breite = "x";
    wide.Breite = "11";
    auto unreadable = [&calls, bad] {
        ++calls;
        return bad;
    };
    auto wider = [&calls, wide] {
        ++calls;
        return wide;
    };
    // Three changes in a row: only the last snapshot is read, once, after the quiet time.
    // A quiet time of 0 lets the timer itself run the update at the next event loop pass.
    pane.setDebounceInterval(0);
    pane.scheduleInputs(unreadable);
    pane.scheduleInputs(unreadable);
    pane.scheduleInputs(wider);
    EXPECT_TRUE(pane.updatePending());
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !pane.updatePending(); }, 10000));
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(pane.waitForIdle());
    ASSERT_TRUE(pane.result().hasPicture) << pane.result().message;
    // Branch 1 of an 11 m road ends at x = ±5.5.
    double maxX = 0;
    for (const auto &p : pane.result().outline)
        maxX = std::max(maxX, p.x);
    EXPECT_GE(maxX, 5.5);

    // Every change starts the quiet time again. A quiet time of an hour never ends during
    // the test; the update runs when the test says so.
    constexpr int kHour = 3600 * 1000;
    pane.setDebounceInterval(kHour);
    EXPECT_EQ(pane.debounceInterval(), kHour);
    pane.scheduleInputs(wider);
    ASSERT_TRUE(pane.updatePending());
    const qint64 firstDue = pane.updateDueAt();
    EXPECT_GE(firstDue, QDeadlineTimer::current().deadline());
    // Let the monotonic clock move on by a millisecond, so that a restart is due later.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return QDeadlineTimer::current().deadline() > firstDue - kHour; }, 10000));
    pane.scheduleInputs(wider);
    ASSERT_TRUE(pane.updatePending());
    EXPECT_GT(pane.updateDueAt(), firstDue);
    EXPECT_GT(pane.msUntilUpdate(), kHour / 2);
    EXPECT_EQ(calls, 1);
    pane.updateNow();
    EXPECT_FALSE(pane.updatePending());
    EXPECT_EQ(pane.msUntilUpdate(), -1);
    EXPECT_EQ(calls, 2);
    ASSERT_TRUE(pane.waitForIdle());

    // An immediate update drops the one still waiting.
    pane.scheduleInputs(unreadable);
    pane.setInputs(startUp());
    ASSERT_TRUE(pane.waitForIdle());
    EXPECT_FALSE(pane.updatePending());
    pane.updateNow();
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(pane.result().hasPicture);
}

TEST_F(Pane, StartsWithTheDefaultQuietTime) {
    EXPECT_EQ(pane.debounceInterval(), PreviewPane::kDebounceMs);
}

TEST_F(Pane, WheelZoomsAboutTheCursorDragPansDoubleClickFits) {
    show(startUp());
    const double fitScale = pane.scale();
    const QPointF fitCentre = pane.toWidget(0, 0);

    // The ground point under the cursor stays there while zooming in.
    const QPointF cursor(120, 140);
    const double gx = (cursor.x() - fitCentre.x()) / fitScale, gz = (cursor.y() - fitCentre.y()) / fitScale;
    QWheelEvent wheel(cursor, pane.mapToGlobal(cursor), QPoint(), QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&pane, &wheel);
    EXPECT_GT(pane.scale(), fitScale * 1.1);
    EXPECT_NEAR(pane.toWidget(gx, gz).x(), cursor.x(), 1e-6);
    EXPECT_NEAR(pane.toWidget(gx, gz).y(), cursor.y(), 1e-6);
    const double zoomed = pane.scale();

    // Dragging moves the picture with the mouse.
    const QPointF before = pane.toWidget(0, 0);
    auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, at, pane.mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(&pane, &e);
    };
    mouse(QEvent::MouseButtonPress, {200, 200}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, {215, 195}, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, {230, 190}, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {230, 190}, Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(pane.toWidget(0, 0).x(), before.x() + 30, 1e-9);
    EXPECT_NEAR(pane.toWidget(0, 0).y(), before.y() - 10, 1e-9);
    // Moving without a button held does not pan.
    mouse(QEvent::MouseMove, {300, 300}, Qt::NoButton, Qt::NoButton);
    EXPECT_NEAR(pane.toWidget(0, 0).x(), before.x() + 30, 1e-9);

    // A new result keeps the view the user chose.
    kw::CrossingInputs in = startUp();
    in.Radius[1] = "4";
    show(in);
    EXPECT_DOUBLE_EQ(pane.scale(), zoomed);

    // Double-click fits the whole crossing again, and fitting follows new results again.
    mouse(QEvent::MouseButtonDblClick, {230, 190}, Qt::LeftButton, Qt::LeftButton);
    show(startUp());
    EXPECT_DOUBLE_EQ(pane.scale(), fitScale);
    EXPECT_NEAR(pane.toWidget(0, 0).x(), fitCentre.x(), 1e-9);
    EXPECT_NEAR(pane.toWidget(0, 0).y(), fitCentre.y(), 1e-9);
}

TEST_F(Pane, FittedViewHoldsTheWholeCrossing) {
    show(largeCrossing());
    const auto &b = pane.result().bounds;
    for (double x : {b.minX, b.maxX})
        for (double z : {b.minZ, b.maxZ}) {
            const QPointF p = pane.toWidget(x, z);
            EXPECT_GE(p.x(), 0);
            EXPECT_LE(p.x(), W);
            EXPECT_GE(p.y(), 0);
            EXPECT_LE(p.y(), H);
        }
    // The picture uses most of the smaller side.
    EXPECT_GT(std::min((b.maxX - b.minX) * pane.scale() / W, (b.maxZ - b.minZ) * pane.scale() / H), 0.6);
}
