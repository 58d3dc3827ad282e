// The preview inside the window: it shows the crossing the inputs describe, follows typing
// after a short quiet time, tells when the inputs give no crossing, marks a folded verge,
// and leaves the run's results (file, memo, stored minWinkel) alone.
#include "ViewFixture.h"
#include "app/qt/PreviewPane.h"

#include <QImage>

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

} // namespace
