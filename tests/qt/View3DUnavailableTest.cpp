// Where no OpenGL context can be made (the offscreen platform without a display, an X server
// whose OpenGL is switched off), the 3D switch says so in German and the top view goes on
// showing every change.
#include "ViewFixture.h"
#include "app/qt/PreviewArea.h"
#include "app/qt/PreviewPane.h"
#include "app/qt/View3D.h"

#include <QApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace {

class NoOpenGL : public QtView {
  protected:
    void SetUp() override {
        QtView::SetUp();
        if (HasFatalFailure()) return;
        view_->preview()->setDebounceInterval(3600 * 1000);
    }
    PreviewArea &area() { return *view_->previewArea(); }
    static int countColour(const QImage &img, const QColor &c) {
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += img.pixelColor(x, y) == c;
        return n;
    }
};

TEST_F(NoOpenGL, ProbeSaysWhyInGerman) {
    const QString why = View3D::openGLProblem();
    EXPECT_TRUE(why.startsWith(QStringLiteral("Keine 3D-Ansicht"))) << why.toStdString();
}

TEST_F(NoOpenGL, The3DSwitchSaysSoAndTheTopViewStays) {
    QAbstractButton *three = area().modeButton(PreviewArea::Mode::ThreeD);
    EXPECT_TRUE(three->isEnabled()) << "nothing is known before the 3D view is asked for";
    click(three);
    EXPECT_EQ(area().mode(), PreviewArea::Mode::Top);
    EXPECT_EQ(area().view3D(), nullptr);
    EXPECT_FALSE(area().unavailable().isEmpty());
    EXPECT_FALSE(three->isEnabled());
    EXPECT_EQ(three->text(), QStringLiteral("3D nicht verfügbar"));
    EXPECT_TRUE(three->toolTip().contains(area().unavailable())) << three->toolTip().toStdString();
    EXPECT_TRUE(three->toolTip().contains(QStringLiteral("Draufsicht bleibt")));
    EXPECT_FALSE(area().modeButton(PreviewArea::Mode::SideBySide)->isEnabled());
    EXPECT_TRUE(area().modeButton(PreviewArea::Mode::Top)->isChecked());
    EXPECT_FALSE(area().heightButton(0)->isVisible());
    // Asked for again, in any way: still the top view, and no second attempt.
    area().setMode(PreviewArea::Mode::SideBySide);
    EXPECT_EQ(area().mode(), PreviewArea::Mode::Top);

    // The top view goes on: visible, drawn, following the inputs.
    PreviewPane &pane = *view_->preview();
    EXPECT_TRUE(pane.isVisible());
    EXPECT_GT(countColour(pane.grab().toImage(), PreviewPane::roadColor()), 1000);
    const double before = pane.result().bounds.maxX - pane.result().bounds.minX;
    replaceText(widget<QLineEdit>(form().edtARadius2), QStringLiteral("9"));
    pane.updateNow();
    ASSERT_TRUE(pane.waitForIdle());
    ASSERT_TRUE(pane.result().hasPicture);
    EXPECT_GT(pane.result().bounds.maxX - pane.result().bounds.minX, before + 1);
}

} // namespace

int main(int argc, char **argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The offscreen platform draws OpenGL through an X display when it finds one; these tests
    // are about a machine without, whatever display the person running them has.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
    }
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
