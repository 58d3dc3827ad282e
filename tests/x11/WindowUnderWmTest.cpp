// The window under a real window manager (openbox on Xvfb, see under_wm.sh): keys typed on
// the X server's keyboard, sizes the manager is asked for, and the place it gives a window.
#include "../qt/StoredPlace.h"
#include "../qt/ViewFixture.h"
#include "app/qt/PreviewArea.h"
#include "app/qt/PreviewPane.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// Runs xdotool, which acts through the X server as a user's keyboard and window commands do.
void xdotool(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(p.waitForFinished(10000)) << args.join(' ').toStdString();
    ASSERT_EQ(p.exitCode(), 0) << args.join(' ').toStdString() << ": "
                               << p.readAllStandardError().toStdString();
}

QString windowId(const QWidget &w) {
    return QString::number(w.winId());
}

class UnderWm : public QtView {};

// Tab typed on the keyboard moves on from the memo, also right after "Copy Memo".
TEST_F(UnderWm, TabTypedOnTheKeyboardLeavesTheMemo) {
    auto *memo = widget<QPlainTextEdit>(form().mmoStatus);
    const QString before = memo->toPlainText();
    click(widget(form().bbnCopyMemo));
    ASSERT_EQ(QApplication::focusWidget(), memo);
    xdotool({QStringLiteral("key"), QStringLiteral("Tab")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == widget(form().bbnSave); }, 5000));

    click(widget(form().bbnCopyMemo));
    ASSERT_EQ(QApplication::focusWidget(), memo);
    xdotool({QStringLiteral("key"), QStringLiteral("shift+Tab")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == widget(form().bbnInfo); }, 5000));
    EXPECT_EQ(memo->toPlainText(), before);
}

// Asked for 800x450, the window manager keeps the window at its smallest size, where the
// inputs stay clear of the memo; a taller window gives the preview and the memo the height.
TEST_F(UnderWm, TheWindowManagerKeepsTheSmallestSize) {
    xdotool({QStringLiteral("windowsize"), windowId(*view_), QStringLiteral("800"), QStringLiteral("450")});
    QTest::qWait(500);
    EXPECT_EQ(view_->size(), kw::MainView::minimumWindowSize());
    const QRect memo = widget(form().mmoStatus)->geometry();
    for (const kw::Control *c : std::initializer_list<const kw::Control *>{
             &form().bbnLoadPara, &form().bbnSavePara, &form().bbnCopyMemo, &form().bbnInfo, &form().cboTG}) {
        QWidget *w = widget(*c);
        EXPECT_LT(w->geometry().bottom(), memo.top()) << c->name();
        EXPECT_TRUE(w->isVisible()) << c->name();
    }

    const QRect preview = view_->previewArea()->geometry();
    xdotool({QStringLiteral("windowsize"), windowId(*view_), QStringLiteral("1163"), QStringLiteral("900")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return view_->height() == 900; }, 5000)) << view_->height();
    // Three quarters of the height gained go to the preview, the rest to the memo below it.
    const int toPreview = (900 - kw::MainView::minimumWindowSize().height()) * 3 / 4;
    EXPECT_EQ(widget(form().mmoStatus)->geometry().bottom(), 899);
    EXPECT_EQ(widget(form().mmoStatus)->height(), 900 - memo.top() - toPreview);
    EXPECT_EQ(view_->previewArea()->geometry().height(), preview.height() + toPreview);
}

// The stored place, with the window manager's frame around the window.
class StoredPlaceUnderWm : public StoredPlaceFixture {};

TEST_P(StoredPlaceUnderWm, IsKeptWhenVisibleAndMovedOntoTheScreenWhenNot) {
    const PlaceCase &c = GetParam();
    kw::MainView view(platform_);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::qWait(600); // the frame is put around the window, and the window onto the screen
    const QRect screen = view.screen()->geometry();
    const QRect frame = view.frameGeometry();
    if (c.kept) {
        EXPECT_EQ(frame.topLeft(), QPoint(c.left, c.top));
    } else {
        // Wholly on the screen, the 1280x1024 one being larger than the window.
        EXPECT_TRUE(screen.contains(frame))
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
    }
    EXPECT_EQ(QPoint(view.form().Left, view.form().Top), frame.topLeft());

    // The close writes the place the window has: exactly the stored one when it was kept,
    // with no creeping by the frame's size from one start to the next.
    EXPECT_TRUE(view.close());
    QFile ini(tmp_.filePath(QStringLiteral("Knotenwerk.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(ini.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("ScreenPos_Top=%1\r\n").arg(frame.y()))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ScreenPos_Left=%1\r\n").arg(frame.x()))) << text.toStdString();
    EXPECT_TRUE(platform_.errors.empty()) << platform_.errors.front();
}

INSTANTIATE_TEST_SUITE_P(Places, StoredPlaceUnderWm,
                         ::testing::Values(PlaceCase{"Visible", 210, 120, true},
                                           PlaceCase{"FarRight", 5000, 120, false},
                                           PlaceCase{"FarAbove", 100, -3000, false}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
