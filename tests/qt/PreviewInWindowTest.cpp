// The preview inside the window: it shows the crossing the inputs describe, follows typing
// after a short quiet time, tells when the inputs give no crossing, marks a folded verge,
// and leaves the run's results (file, memo, stored minWinkel) alone.
#include "ViewFixture.h"
#include "app/PreviewInputs.h"
#include "app/qt/PreviewPane.h"
#include "tests/support/PreviewGate.h"

#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QToolTip>

#include <algorithm>
#include <array>

namespace {

class PreviewInWindow : public QtView {
  protected:
    // The quiet time never ends by itself during a test: each test runs the waiting update
    // when it means to, however busy the machine is.
    void SetUp() override {
        QtView::SetUp();
        if (HasFatalFailure()) return;
        pane().setDebounceInterval(3600 * 1000);
    }
    void TearDown() override {
        gate_.open(); // a computation still held ends, so that the window can close
        QtView::TearDown();
    }
    PreviewPane &pane() { return *view_->preview(); }
    void type(const kw::Control &c, const QString &text) { replaceText(widget<QLineEdit>(c), text); }
    void check(kw::CheckBox &c) { click(widget(c)); }
    // Ends the quiet time, so that the waiting update runs, and waits for its picture.
    void settle() {
        pane().updateNow();
        EXPECT_FALSE(pane().updatePending());
        EXPECT_TRUE(pane().waitForIdle());
    }
    QImage picture() { return pane().grab().toImage(); }
    bool showsBusyNote() {
        const auto labels = pane().labels();
        return std::any_of(labels.begin(), labels.end(),
                           [](const auto &l) { return l.kind == PreviewPane::Label::Kind::Busy; });
    }
    static std::array<double, 4> box(const kw::MeshBounds &b) { return {b.minX, b.maxX, b.minZ, b.maxZ}; }
    QString closingAngle() { return widget<QLabel>(form().lblAWinkel1)->text(); }

    kwtest::Gate gate_;
    static int countColour(const QImage &img, const QColor &c) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixelColor(x, y) == c;
        return n;
    }
};

TEST_F(PreviewInWindow, SitsRightOfTheInputsAndShowsTheStartUpCrossing) {
    EXPECT_GE(pane().geometry().left(), 683);
    EXPECT_GT(pane().width(), 200);
    // The memo still spans the whole bottom edge, under the preview too.
    QWidget *memo = view_->widgetFor(form().mmoStatus);
    EXPECT_EQ(memo->geometry().left(), 0);
    EXPECT_EQ(memo->width(), view_->width());
    EXPECT_LE(pane().geometry().bottom(), memo->geometry().top());

    ASSERT_TRUE(pane().result().hasPicture) << pane().result().message;
    EXPECT_EQ(pane().result().nAbzweige, 3);
    const QImage img = picture();
    const QPointF centre = pane().toWidget(0, 0);
    EXPECT_EQ(img.pixelColor(centre.toPoint()), PreviewPane::roadColor());
    EXPECT_EQ(img.pixelColor(img.width() - 3, img.height() - 3), PreviewPane::backgroundColor());
}

TEST_F(PreviewInWindow, FollowsTypingAfterTheQuietTime) {
    // A larger corner radius pushes the arcs, and with them the branch ends, outwards.
    const auto extent = [this] {
        const kw::MeshBounds &b = pane().result().bounds;
        return (b.maxX - b.minX) + (b.maxZ - b.minZ);
    };
    const double before = extent();
    type(form().edtARadius2, QStringLiteral("9"));
    EXPECT_TRUE(pane().updatePending()); // debounced, not at every key
    settle();
    ASSERT_TRUE(pane().result().hasPicture);
    EXPECT_GT(extent(), before + 1);
}

// The splines group reaches the picture like any other input: the switch, the side of the road
// and the lane offset as typed.
TEST_F(PreviewInWindow, ShowsTheConnectorsAsTheSplinesGroupSetsThem) {
    EXPECT_TRUE(pane().result().connectors.empty());
    check(form().cboSplines);
    settle();
    ASSERT_EQ(pane().result().connectors.size(), 6u);
    // Where the first connector (1-2) starts: the incoming lane of branch 1, beside its end.
    const auto laneStart = [this] {
        const kw::SplinePoint &p = pane().result().connectors.front().points.front();
        const kw::PreviewBranchEnd &e = pane().result().ends.front();
        // Signed distance from the branch's axis, positive on the right of the way in.
        return (p.x - e.x) * e.dirZ - (p.z - e.z) * e.dirX;
    };
    EXPECT_NEAR(laneStart(), 7.0 / 4, 1e-9);
    type(form().edtSpurabstand, QStringLiteral("1,5"));
    settle();
    EXPECT_NEAR(laneStart(), 1.5, 1e-9);
    check(form().cboLinksverkehr);
    settle();
    EXPECT_NEAR(laneStart(), -1.5, 1e-9);
    check(form().cboSplines);
    settle();
    EXPECT_TRUE(pane().result().connectors.empty());
}

TEST_F(PreviewInWindow, SaysWhenTheInputsCannotBeRead) {
    type(form().edtBreite, QStringLiteral("7x"));
    settle();
    EXPECT_FALSE(pane().result().hasPicture);
    EXPECT_NE(pane().result().message.find("'7x' ist kein gültiger Gleitkommawert"), std::string::npos)
        << pane().result().message;
    EXPECT_EQ(countColour(picture(), PreviewPane::roadColor()), 0);

    type(form().edtBreite, QStringLiteral("8"));
    settle();
    EXPECT_TRUE(pane().result().hasPicture);
}

TEST_F(PreviewInWindow, MarksAVergeTypedWiderThanItsCornerBeforeTheFocusLeaves) {
    check(form().cboRenable);
    settle();
    ASSERT_TRUE(pane().result().hasPicture);
    EXPECT_EQ(countColour(picture(), PreviewPane::warningColor()), 0);

    // Slot 1 gets 5 m flat, typed but not yet committed; radius 3 is too small for it.
    type(form().edtR1Winkel, QStringLiteral("0"));
    type(form().edtR1breite, QStringLiteral("5"));
    settle();
    ASSERT_TRUE(pane().result().hasPicture);
    EXPECT_GT(pane().result().downFacingPerCorner.at(1), 0);
    EXPECT_GT(countColour(picture(), PreviewPane::warningColor()), 0);
    EXPECT_FALSE(pane().result().notes.empty());
    // The typed values are not committed by the preview.
    EXPECT_EQ(form().segmente[1].Breite, 1.0);
}

TEST_F(PreviewInWindow, NeverTouchesFileMemoOrStoredMinWinkel) {
    const double stored = form().minWinkel;
    type(form().edtMinPhi, QStringLiteral("5"));
    type(form().edtARadius1, QStringLiteral("4"));
    settle();
    ASSERT_TRUE(pane().result().hasPicture);
    EXPECT_EQ(form().minWinkel, stored);
    EXPECT_EQ(form().mmoStatus.lines, std::vector<std::string>{"mmoStatus"});
    EXPECT_TRUE(QDir(tmp_.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The picture is held in the worker while the user types: every key reaches its box and
// the form at once, the old picture stays with the note, and the newest inputs win.
TEST_F(PreviewInWindow, TypingIsHandledWhileAPictureIsComputed) {
    const kw::MeshBounds before = pane().result().bounds;
    pane().setComputation(gate_.computation(false));
    type(form().edtARadius2, QStringLiteral("9"));
    pane().updateNow();
    ASSERT_TRUE(gate_.started(1));
    ASSERT_TRUE(pane().computing());

    auto *breite = widget<QLineEdit>(form().edtBreite);
    replaceText(breite, QStringLiteral("12"));
    EXPECT_EQ(breite->text(), QStringLiteral("12"));
    EXPECT_EQ(form().edtBreite.text, "12");
    EXPECT_TRUE(pane().updatePending()); // the keys start the quiet time again
    EXPECT_TRUE(pane().computing());
    EXPECT_EQ(box(pane().result().bounds), box(before));
    EXPECT_TRUE(showsBusyNote());
    EXPECT_EQ(picture().pixelColor(pane().toWidget(0, 0).toPoint()), PreviewPane::roadColor());

    // The quiet time ends while the gate is still shut: the newer inputs overtake.
    pane().updateNow();
    gate_.open();
    ASSERT_TRUE(pane().waitForIdle());
    EXPECT_FALSE(showsBusyNote());
    const kw::PreviewResult expected = kw::makePreview(kw::previewInputs(form()));
    ASSERT_TRUE(pane().result().hasPicture);
    EXPECT_EQ(box(pane().result().bounds), box(expected.bounds));
    EXPECT_GT(pane().result().bounds.maxX - pane().result().bounds.minX, before.maxX - before.minX + 1);
}

TEST_F(PreviewInWindow, ClosingAngleFollowsThePictureWhileAnAngleIsTyped) {
    check(form().cboRenable);
    settle();
    ASSERT_EQ(closingAngle(), QStringLiteral("120"));
    pane().setComputation(gate_.computation(false));
    type(form().edtAWinkel2, QStringLiteral("100"));
    pane().updateNow();
    ASSERT_TRUE(gate_.started(1));
    EXPECT_EQ(closingAngle(), QStringLiteral("120")); // the picture on screen is still the old one
    gate_.open();
    ASSERT_TRUE(pane().waitForIdle());
    EXPECT_EQ(closingAngle(), QStringLiteral("140"));
    // Still in the box: the form has not taken the angle yet, and a reaction that leaves the
    // focus there (a flat segment button) does not bring the old value back.
    ASSERT_EQ(QApplication::focusWidget(), widget(form().edtAWinkel2));
    EXPECT_EQ(form().lblAWinkel1.caption, "120");
    click(widget(form().spbRandAdd));
    ASSERT_EQ(QApplication::focusWidget(), widget(form().edtAWinkel2));
    EXPECT_EQ(closingAngle(), QStringLiteral("140"));
    // Too large a sum shows no picture; the label still shows the angle it would close with.
    type(form().edtAWinkel2, QStringLiteral("235,5"));
    settle();
    EXPECT_FALSE(pane().result().hasPicture);
    EXPECT_EQ(closingAngle(), QStringLiteral("4,5"));
    // Leaving the box: the form computes the same value.
    type(form().edtAWinkel2, QStringLiteral("100"));
    click(widget(form().edtARadius2));
    EXPECT_EQ(form().lblAWinkel1.caption, "140");
    EXPECT_EQ(closingAngle(), QStringLiteral("140"));
    EXPECT_TRUE(platform_.errors.empty()) << platform_.errors.front();
}

TEST_F(PreviewInWindow, ClosingTheWindowStopsThePictureBeingComputed) {
    pane().setComputation(gate_.computation(true));
    type(form().edtARadius2, QStringLiteral("9"));
    pane().updateNow();
    ASSERT_TRUE(gate_.started(1));
    view_.reset(); // returns once the computation has stopped at the request
    EXPECT_EQ(gate_.stopsSeen(), 1);
    ASSERT_TRUE(gate_.finished(1));
    QCoreApplication::processEvents(); // nothing posted reaches the window that is gone
}

// A tooltip event on the widget shows its German tooltip.
TEST_F(PreviewInWindow, SegmentButtonsAndThePreviewExplainThemselves) {
    check(form().cboRenable);
    struct Tip {
        QWidget *widget;
        std::vector<QString> words;
    };
    const Tip tips[] = {
        {widget(form().spbRandAdd), {QStringLiteral("Randsegment hinzufügen")}},
        {widget(form().spbRandDel), {QStringLiteral("letztes Randsegment löschen")}},
        {&pane(),
         {QStringLiteral("Mausrad"), QStringLiteral("Ziehen"), QStringLiteral("verschieben"),
          QStringLiteral("Doppelklick"), QStringLiteral("einpassen")}},
    };
    for (const Tip &tip : tips) {
        SCOPED_TRACE(tip.widget->objectName().toStdString());
        ASSERT_TRUE(tip.widget->isVisible());
        const QPoint at = tip.widget->rect().center();
        QHelpEvent help(QEvent::ToolTip, at, tip.widget->mapToGlobal(at));
        QApplication::sendEvent(tip.widget, &help);
        ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000));
        for (const QString &word : tip.words)
            EXPECT_TRUE(QToolTip::text().contains(word)) << QToolTip::text().toStdString();
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
    }
}

} // namespace
