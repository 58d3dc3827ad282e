// The window as people use it: the keyboard leaves the memo, boxes open over the state the
// program has reached, Qt's own texts in the user's language, a smallest size and what a
// larger one is used for, a stored place off every screen, unreadable numbers marked and
// named, and a session that ends.
#include "StoredPlace.h"
#include "ViewFixture.h"
#include "app/qt/MainView.h"
#include "app/qt/PreviewArea.h"
#include "app/qt/PreviewPane.h"
#include "app/qt/QtPlatform.h"
#include "app/qt/Translations.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QTranslator>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

// Failures show texts as texts.
static void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

const std::string kUnreadable = " ist kein gültiger Gleitkommawert";

// Tab and Shift+Tab move on from the memo, also when "Copy Memo" has just put the focus
// there; the memo gets no tab character.
struct TabCase {
    const char *name;
    Qt::Key key;
    kw::Control &(*next)(kw::MainWindow &);
};
void PrintTo(const TabCase &c, std::ostream *os) {
    *os << c.name;
}

class TabFromTheMemo : public QtView, public ::testing::WithParamInterface<TabCase> {};

TEST_P(TabFromTheMemo, MovesTheFocusOn) {
    auto *memo = widget<QPlainTextEdit>(form().mmoStatus);
    const QString before = memo->toPlainText();
    click(widget(form().bbnCopyMemo));
    ASSERT_EQ(QApplication::focusWidget(), memo);
    QTest::keyClick(memo, GetParam().key,
                    GetParam().key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_EQ(QApplication::focusWidget(), widget(GetParam().next(form())));
    EXPECT_EQ(memo->toPlainText(), before);
    EXPECT_EQ(form().mmoStatus.lines, std::vector<std::string>{"mmoStatus"});

    // Clicked into by the user, the memo lets the focus go the same way.
    click(memo);
    ASSERT_EQ(QApplication::focusWidget(), memo);
    QTest::keyClick(memo, GetParam().key,
                    GetParam().key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    EXPECT_EQ(QApplication::focusWidget(), widget(GetParam().next(form())));
    EXPECT_EQ(memo->toPlainText(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, TabFromTheMemo,
    ::testing::Values(
        // The memo is the last control of the tab order: Tab goes round to the first.
        TabCase{"Tab", Qt::Key_Tab, [](kw::MainWindow &f) -> kw::Control & { return f.bbnSave; }},
        TabCase{"ShiftTab", Qt::Key_Backtab, [](kw::MainWindow &f) -> kw::Control & { return f.bbnInfo; }}),
    [](const auto &info) { return std::string(info.param.name); });

// A window with the real platform, wired as the program wires it.
class RealPlatformView : public WindowInEmptyFolder<kw::QtPlatform> {
  protected:
    QString memoText() {
        return static_cast<QPlainTextEdit *>(view_->widgetFor(form().mmoStatus))->toPlainText();
    }
};

// What was on screen while a message box was open.
struct WhileOpen {
    QString title;
    QString text;
    QString memo;
};

// Once a message box opens: records it and the memo behind it, then presses its first button.
void whenBoxOpens(const std::function<QString()> &memo, WhileOpen &seen) {
    auto *poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, memo, &seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) return;
        poll->stop();
        poll->deleteLater();
        seen = {box->windowTitle(), box->text(), memo()};
        box->buttons().constFirst()->click();
    });
    poll->start();
}

struct ModalCase {
    const char *name;
    std::function<void(kw::MainWindow &)> inputs;
    const char *title;
};
void PrintTo(const ModalCase &c, std::ostream *os) {
    *os << c.name;
}

class BoxOverTheRun : public RealPlatformView, public ::testing::WithParamInterface<ModalCase> {};

TEST_P(BoxOverTheRun, ShowsTheMemoLinesWrittenBeforeIt) {
    form().edtFileName.text = tmp_.filePath(QStringLiteral("k.i3d")).toStdString();
    form().bbnGo.setEnabled(true);
    GetParam().inputs(form());
    view_->syncFromModel();
    const QString before = memoText();

    WhileOpen seen;
    whenBoxOpens([this] { return memoText(); }, seen);
    QTest::mouseClick(view_->widgetFor(form().bbnGo), Qt::LeftButton);

    EXPECT_EQ(seen.title, QString::fromUtf8(GetParam().title));
    // Behind the box: the lines of this run, just as they stand once it is closed.
    EXPECT_NE(seen.memo, before);
    EXPECT_TRUE(seen.memo.startsWith(QStringLiteral("Geometrie: Breite = 7"))) << seen.memo.toStdString();
    EXPECT_EQ(seen.memo, memoText());
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, BoxOverTheRun,
    ::testing::Values(ModalCase{"AngleSumWarning",
                                [](kw::MainWindow &f) {
                                    f.edtAWinkel2.text = "200";
                                    f.edtAWinkel3.text = "160";
                                },
                                "Warnung"},
                      ModalCase{"ErrorBox", [](kw::MainWindow &f) { f.edtTextur1Laenge.text = "zwanzig"; },
                                "Fehler"}),
    [](const auto &info) { return std::string(info.param.name); });

// Qt's texts follow the locale; the program's own texts are German in every one.
struct LocaleCase {
    const char *name;
    QLocale locale;
    bool translated;
    const char *save, *cancel;
};
void PrintTo(const LocaleCase &c, std::ostream *os) {
    *os << c.name;
}

class DialogLanguage : public RealPlatformView, public ::testing::WithParamInterface<LocaleCase> {
  protected:
    void TearDown() override {
        if (translator_) {
            QCoreApplication::removeTranslator(translator_);
            delete translator_;
        }
        RealPlatformView::TearDown();
    }
    QTranslator *translator_ = nullptr;
};

QString withoutMnemonic(QString s) {
    return s.remove(QLatin1Char('&'));
}

TEST_P(DialogLanguage, QtsButtonsFollowTheLocaleTheProgramsTextsStayGerman) {
    const LocaleCase &c = GetParam();
    translator_ = kw::installQtTranslations(c.locale);
    EXPECT_EQ(translator_ != nullptr, c.translated);

    QStringList buttons, filters;
    QTimer::singleShot(0, qApp, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no file dialog";
            return;
        }
        filters = dialog->nameFilters();
        auto *box = dialog->findChild<QDialogButtonBox *>();
        if (box)
            for (QAbstractButton *b : box->buttons())
                buttons << withoutMnemonic(b->text());
        dialog->reject();
    });
    QTest::mouseClick(view_->widgetFor(form().bbnSave), Qt::LeftButton);
    EXPECT_TRUE(buttons.contains(QString::fromUtf8(c.save))) << buttons.join(',').toStdString();
    EXPECT_TRUE(buttons.contains(QString::fromUtf8(c.cancel))) << buttons.join(',').toStdString();
    EXPECT_EQ(filters.value(0), QStringLiteral("Giants-Editor (*.i3d)"));

    WhileOpen seen;
    whenBoxOpens([this] { return memoText(); }, seen);
    QTest::mouseClick(view_->widgetFor(form().bbnInfo), Qt::LeftButton);
    EXPECT_EQ(seen.title, QStringLiteral("Informationen"));
    EXPECT_TRUE(seen.text.contains(QStringLiteral("Knotenwerk"))) << seen.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Locales, DialogLanguage,
                         ::testing::Values(LocaleCase{"German", QLocale(QLocale::German, QLocale::Germany),
                                                      true, "Speichern", "Abbrechen"},
                                           LocaleCase{"C", QLocale::c(), false, "Save", "Cancel"}),
                         [](const auto &info) { return std::string(info.param.name); });

// The window never becomes smaller than its inputs need; what it has beyond that goes to the
// preview (width) and the memo (height).
class WindowSize : public QtView {
  protected:
    void resizeTo(const QSize &s) {
        view_->resize(s);
        QApplication::processEvents();
    }
    QWidget *memo() { return widget(form().mmoStatus); }
    int lineHeight() {
        QTextDocument *doc = widget<QPlainTextEdit>(form().mmoStatus)->document();
        return static_cast<int>(doc->documentLayout()->blockBoundingRect(doc->firstBlock()).height());
    }
    // Report lines the memo shows at once, its text scrolled to the top.
    int visibleLines() {
        auto *m = widget<QPlainTextEdit>(form().mmoStatus);
        m->verticalScrollBar()->setValue(0);
        m->viewport()->repaint(); // lays out the lines it shows
        return m->cursorForPosition(QPoint(2, m->viewport()->height() - 1)).blockNumber() + 1;
    }
};

TEST_F(WindowSize, InputsStayClearOfMemoAndPreviewAtTheSmallestSize) {
    EXPECT_EQ(view_->minimumSize(), kw::MainView::minimumWindowSize());
    resizeTo({800, 450});
    EXPECT_EQ(view_->size(), kw::MainView::minimumWindowSize());
    const QRect memoRect = memo()->geometry();
    // The preview's place: the top view with its row of view switches above it.
    const PreviewArea &area = *view_->previewArea();
    const QRect previewRect = area.geometry();
    EXPECT_TRUE(previewRect.contains(view_->preview()->geometry()));
    EXPECT_TRUE(previewRect.contains(area.switchBar()->geometry()));
    EXPECT_EQ(memoRect.bottom(), view_->height() - 1);
    EXPECT_GT(view_->preview()->width(), 0);
    // Every input a user can see, the bottom row of buttons included.
    int checked = 0;
    for (QWidget *w : view_->findChildren<QWidget *>()) {
        const bool partOfPreview = w == view_->preview() || w == area.switchBar();
        if (w == memo() || memo()->isAncestorOf(w) || partOfPreview || !w->isVisible()) continue;
        if (w->parentWidget() != view_.get()) continue; // its container is checked instead
        const QRect r = w->geometry();
        EXPECT_LE(r.bottom(), memoRect.top() - 1) << w->objectName().toStdString();
        EXPECT_LE(r.right(), previewRect.left() - 1) << w->objectName().toStdString();
        ++checked;
    }
    EXPECT_GE(checked, 12);
}

TEST_F(WindowSize, ATallerWindowShowsALargerPreviewAndMoreReportLinesAWiderOneAWiderPreview) {
    chooseOutputFile(path(QStringLiteral("k.i3d")));
    click(widget(form().bbnGo));
    ASSERT_GT(form().mmoStatus.lines.size(), 20u);
    const int linesAtStart = visibleLines();
    const QRect previewAtStart = view_->preview()->geometry();

    // Of 200 pixels more, three quarters go to the preview and the rest holds a few more of
    // the report's 22 lines.
    resizeTo(view_->size() + QSize(0, 200));
    EXPECT_EQ(memo()->geometry().bottom(), view_->height() - 1);
    EXPECT_EQ(memo()->height(), 65 + 50);
    const int more = 50 / lineHeight() - 1;
    ASSERT_GE(form().mmoStatus.lines.size(), static_cast<std::size_t>(linesAtStart + more));
    EXPECT_GE(visibleLines(), linesAtStart + more);
    EXPECT_EQ(view_->preview()->geometry(), previewAtStart.adjusted(0, 0, 0, 150));

    resizeTo(view_->size() + QSize(200, 0));
    EXPECT_EQ(view_->preview()->width(), previewAtStart.width() + 200);
    EXPECT_EQ(memo()->width(), view_->width());
}

// A stored place off every screen: the window opens on the screen instead, and the close
// writes where it was.
class StoredPlace : public StoredPlaceFixture {};

TEST_P(StoredPlace, IsKeptWhenVisibleAndMovedOntoTheScreenWhenNot) {
    const PlaceCase &c = GetParam();
    kw::MainView view(platform_);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The offscreen platform draws no frame but counts a small one into the window's place,
    // so the place is compared within that frame's width; tests/x11 compares it exactly
    // under a real window manager.
    constexpr int kFakeFrame = 2;
    const QPoint stored(c.left, c.top);
    if (c.kept) {
        EXPECT_LE((view.pos() - stored).manhattanLength(), 2 * kFakeFrame) << view.x() << "," << view.y();
    } else {
        EXPECT_GT((view.pos() - stored).manhattanLength(), 100) << view.x() << "," << view.y();
        // The window's top edge lies on the screen, a grabbable part of it too.
        EXPECT_TRUE(screen.adjusted(-kFakeFrame, -kFakeFrame, 0, 0).contains(view.pos()))
            << view.x() << "," << view.y();
        EXPECT_GE(screen.intersected(view.frameGeometry()).width(),
                  std::min(screen.width(), view.width()) - kFakeFrame);
    }

    // The close writes the place the window has then.
    const QPoint at(view.form().Left, view.form().Top);
    EXPECT_LE((at - view.pos()).manhattanLength(), 2 * kFakeFrame);
    EXPECT_TRUE(view.close());
    QFile ini(tmp_.filePath(QStringLiteral("Knotenwerk.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(ini.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("ScreenPos_Top=%1\r\n").arg(at.y()))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ScreenPos_Left=%1\r\n").arg(at.x()))) << text.toStdString();
    EXPECT_TRUE(platform_.errors.empty()) << platform_.errors.front();
}

INSTANTIATE_TEST_SUITE_P(Places, StoredPlace,
                         ::testing::Values(PlaceCase{"Visible", 210, 120, true},
                                           PlaceCase{"FarRight", 5000, 20, false},
                                           PlaceCase{"AboveTheScreen", 40, -900, false},
                                           PlaceCase{"FarLeftAndBelow", -7000, 4000, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A box a run cannot read is marked on screen, also while hidden, and the preview names it.
class UnreadableBox : public QtView {
  protected:
    void SetUp() override {
        QtView::SetUp();
        if (HasFatalFailure()) return;
        view_->preview()->setDebounceInterval(3600 * 1000);
    }
    static bool marked(QLineEdit *box) {
        return box->property("unreadable").toBool() &&
               box->palette().color(QPalette::Base) != QApplication::palette(box).color(QPalette::Base) &&
               !box->toolTip().isEmpty();
    }
    std::string previewMessage() {
        view_->preview()->updateNow();
        EXPECT_TRUE(view_->preview()->waitForIdle());
        return view_->preview()->result().message;
    }
};

TEST_F(UnreadableBox, IsMarkedAndNamedAlsoWhenHidden) {
    auto *radius6 = widget<QLineEdit>(form().edtARadius6);
    auto *radius2 = widget<QLineEdit>(form().edtARadius2);
    EXPECT_FALSE(marked(radius6));
    click(widget(form().cboA4enable));
    // Six branches at 60 degrees each, so that the angles leave the radii to be read.
    for (int j = 2; j <= 6; ++j) {
        replaceText(widget<QLineEdit>(*form().angleBox(j)), QStringLiteral("60"));
        click(widget(*form().radiusBox(j)));
    }
    replaceText(radius6, QString());
    QTest::keyClick(radius6, Qt::Key_Backspace);
    EXPECT_TRUE(marked(radius6));
    EXPECT_FALSE(marked(radius2));
    EXPECT_EQ(radius6->toolTip(), QString::fromStdString("''" + kUnreadable));
    EXPECT_EQ(previewMessage(), "Eingaben nicht lesbar: Radius von Abzweig 6: ''" + kUnreadable);

    // "Vierter Abzweig" off: the box is hidden, still read, still marked, named as hidden.
    click(widget(form().cboA4enable));
    ASSERT_FALSE(radius6->isVisible());
    EXPECT_TRUE(marked(radius6));
    EXPECT_EQ(previewMessage(),
              "Eingaben nicht lesbar: Radius von Abzweig 6 (ausgeblendet): ''" + kUnreadable);

    // Mended, the mark goes.
    click(widget(form().cboA4enable));
    replaceText(radius6, QStringLiteral("3"));
    EXPECT_FALSE(marked(radius6));
    EXPECT_EQ(previewMessage(), "");
    EXPECT_TRUE(view_->preview()->result().hasPicture);
}

TEST_F(UnreadableBox, TheSegmentEditorsBoxIsNamedWithItsSegment) {
    click(widget(form().cboRenable));
    auto *breite = widget<QLineEdit>(form().edtR1breite);
    replaceText(breite, QStringLiteral("x"));
    EXPECT_TRUE(marked(breite));
    EXPECT_EQ(previewMessage(), "Eingaben nicht lesbar: Breite von Randsegment 1: 'x'" + kUnreadable);
}

// The session ends: the settings question only where the session lets the window ask.
class ScriptedSession : public kw::SessionEnd {
  public:
    explicit ScriptedSession(bool allows) : allows_(allows) {}
    bool allowsInteraction() override {
        asked = true;
        return allows_;
    }
    void release() override { released = true; }
    void cancel() override { cancelled = true; }
    bool asked = false, released = false, cancelled = false;

  private:
    bool allows_;
};

struct SessionCase {
    const char *name;
    bool allowsInteraction;
    bool writable;
    std::deque<bool> answers; // to the question whether to end anyway
    bool boxes;               // error box and question shown
    bool cancelled;
};
void PrintTo(const SessionCase &c, std::ostream *os) {
    *os << c.name;
}

class SessionEnds : public QtView, public ::testing::WithParamInterface<SessionCase> {};

TEST_P(SessionEnds, AsksOnlyWhenTheSessionAllowsIt) {
    const SessionCase &c = GetParam();
    const std::string ini = path(QStringLiteral("Knotenwerk.ini")).toStdString();
    {
        std::ofstream f(ini);
        f << "[Preferences]\r\nminWinkel=8\r\n";
    }
    if (!c.writable) std::filesystem::permissions(ini, std::filesystem::perms::owner_read);
    view_->move(44, 33);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view_->pos() == QPoint(44, 33); }));
    platform_.questionAnswers = c.answers;

    ScriptedSession session(c.allowsInteraction);
    view_->commitSession(session);
    EXPECT_TRUE(session.asked);
    EXPECT_EQ(session.released, c.allowsInteraction);
    EXPECT_EQ(session.cancelled, c.cancelled);
    EXPECT_EQ(platform_.errors.size(), c.boxes ? 1u : 0u);
    EXPECT_EQ(platform_.questions.size(), c.boxes ? 1u : 0u);
    EXPECT_EQ(platform_.questionAnswers.size(), 0u);
    QFile file(QString::fromStdString(ini));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromLatin1(file.readAll());
    EXPECT_EQ(written.contains(QStringLiteral("ScreenPos_Left=44")), c.writable) << written.toStdString();

    if (!c.allowsInteraction) {
        // The session goes on to close the window: it closes without asking anything.
        EXPECT_TRUE(view_->close());
        EXPECT_TRUE(platform_.errors.empty());
        EXPECT_TRUE(platform_.questions.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sessions, SessionEnds,
    ::testing::Values(SessionCase{"InteractiveWritten", true, true, {}, false, false},
                      SessionCase{"InteractiveUnwritableEndAnyway", true, false, {true}, true, false},
                      SessionCase{"InteractiveUnwritableStay", true, false, {false}, true, true},
                      SessionCase{"WithoutUserWritten", false, true, {}, false, false},
                      SessionCase{"WithoutUserUnwritable", false, false, {}, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
