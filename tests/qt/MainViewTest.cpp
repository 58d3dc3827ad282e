// The binding between the window on screen and the form: what the user does reaches the
// form's reactions in the right order, and what the form holds is what the screen shows.
#include "app/qt/MainView.h"
#include "ViewFixture.h"
#include "app/qt/SpinBox.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <ostream>

// Failures show texts as texts.
void PrintTo(const QString &s, std::ostream *os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

TEST_F(QtView, StartUpHidesTheOptionalControlsAndShowsTheClosingAngle) {
    EXPECT_TRUE(platform_.errors.empty()) << platform_.errors.front();
    EXPECT_EQ(view_->windowTitle(), QStringLiteral("Knotenwerk by das Knotenwerk-Team"));
    // The form's 683 pixels of inputs, and the preview beside them; the splines group below
    // the three columns adds its 84 pixels to the height.
    EXPECT_EQ(view_->size(), QSize(683 + 480, 573 + 84));

    // Hidden on screen: the verge groups, the subdivision controls, branches 4 to 6.
    for (const kw::Control *c : std::initializer_list<const kw::Control *>{
             &form().gborRgeo, &form().edtRTexFile, &form().gborRTex, &form().edtR1breite, &form().sedRandNr,
             &form().lblSubBreite, &form().edtSubBreite, &form().lblSubBreiteEinheit, &form().lblSubTex,
             &form().edtSubTex, &form().lblUnterteilungOpt, &form().pnlAbzweig4, &form().edtAWinkel4,
             &form().cboA5enable, &form().edtAWinkel5, &form().cboA6enable, &form().edtARadius6}) {
        EXPECT_FALSE(widget(*c)->isVisible()) << c->name();
    }
    // Shown: what start-up leaves switched on.
    for (const kw::Control *c : std::initializer_list<const kw::Control *>{
             &form().edtFileName, &form().cboRenable, &form().gboFahrbahnGeo, &form().edtBreite,
             &form().cboSubDiv, &form().gboFahrbahnTextur, &form().edtTextur1FileName, &form().cboTG,
             &form().lblAWinkel1, &form().edtAWinkel3, &form().cboA4enable, &form().mmoStatus,
             &form().cboSplines, &form().edtSpurabstand}) {
        EXPECT_TRUE(widget(*c)->isVisible()) << c->name();
    }
    // The splines are off: their values are greyed until the switch is on.
    EXPECT_FALSE(widget(form().edtSpurabstand)->isEnabled());
    click(widget(form().cboSplines));
    EXPECT_TRUE(widget(form().edtSpurabstand)->isEnabled());
    EXPECT_TRUE(form().cboSplines.checked());
    EXPECT_EQ(widget<QLabel>(form().lblAWinkel1)->text(), QStringLiteral("120"));
    EXPECT_FALSE(widget<QCheckBox>(form().cboA4enable)->isChecked());
    EXPECT_FALSE(widget<QCheckBox>(form().cboSubDiv)->isChecked());
    EXPECT_FALSE(widget(form().bbnGo)->isEnabled());
    EXPECT_EQ(widget<QLineEdit>(form().edtFileName)->text(), QStringLiteral("edtFileName"));
    EXPECT_EQ(memoLines(), QStringList{QStringLiteral("mmoStatus")});
}

TEST_F(QtView, ClickingTheBranchCheckBoxesShowsAndHidesTheirRows) {
    click(widget(form().cboA4enable));
    EXPECT_TRUE(widget<QCheckBox>(form().cboA4enable)->isChecked());
    for (int j = 4; j <= 6; ++j) {
        EXPECT_TRUE(widget(*form().angleBox(j))->isVisible()) << j;
        EXPECT_TRUE(widget(*form().radiusBox(j))->isVisible()) << j;
    }
    EXPECT_TRUE(widget<QCheckBox>(form().cboA5enable)->isChecked());
    EXPECT_EQ(widget<QLabel>(form().lblAWinkel1)->text(), QStringLiteral("-15"));

    click(widget(form().cboA5enable));
    EXPECT_TRUE(widget(form().edtAWinkel4)->isVisible());
    EXPECT_FALSE(widget(form().edtAWinkel5)->isVisible());
    EXPECT_FALSE(widget(form().cboA6enable)->isVisible());
    EXPECT_FALSE(widget(form().edtARadius6)->isVisible());
    EXPECT_EQ(widget<QLabel>(form().lblAWinkel1)->text(), QStringLiteral("75"));
    EXPECT_TRUE(platform_.errors.empty()) << platform_.errors.front();
}

TEST_F(QtView, LeavingAnAngleBoxShowsTheNewClosingAngle) {
    auto *angle2 = widget<QLineEdit>(form().edtAWinkel2);
    replaceText(angle2, QStringLiteral("200"));
    EXPECT_EQ(form().edtAWinkel2.text, "200"); // typing reaches the form at once
    EXPECT_EQ(widget<QLabel>(form().lblAWinkel1)->text(), QStringLiteral("120")); // not yet: still in the box
    click(widget(form().edtARadius2));
    EXPECT_EQ(widget<QLabel>(form().lblAWinkel1)->text(), QStringLiteral("40"));
    EXPECT_TRUE(platform_.errors.empty()) << platform_.errors.front();
}

TEST_F(QtView, TypedSegmentValuesAreCommittedBeforeGoRuns) {
    chooseOutputFile(path(QStringLiteral("kreuzung.i3d")));
    click(widget(form().cboRenable));
    ASSERT_TRUE(widget(form().edtR1breite)->isVisible());

    auto *breite = widget<QLineEdit>(form().edtR1breite);
    replaceText(breite, QStringLiteral("2"));
    ASSERT_EQ(QApplication::focusWidget(), breite);
    // The group's exit has to run on the press, before "Go" reacts to the release.
    click(widget(form().bbnGo));

    const QStringList lines = memoLines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Geometrie Rand 1: Breite = 1.7321 - Höhe = -1.0000")))
        << lines.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("kreuzung.i3d"))));
    EXPECT_TRUE(platform_.errors.empty()) << platform_.errors.front();
}

TEST_F(QtView, FlatSegmentButtonsKeepTheFocusAndTheSpinEditCommits) {
    click(widget(form().cboRenable));
    auto *breite = widget<QLineEdit>(form().edtR1breite);
    replaceText(breite, QStringLiteral("5"));

    click(widget(form().spbRandAdd));
    EXPECT_EQ(QApplication::focusWidget(), breite);
    EXPECT_EQ(form().segmente[1].Breite, 1.0); // nothing left the group, nothing committed
    EXPECT_EQ(widget<QGroupBox>(form().gborRTex)->title(), QStringLiteral("Randsegmente: 2"));

    auto *spin = widget<kw::SpinBox>(form().sedRandNr);
    ASSERT_TRUE(spin->isVisible());
    click(spin->editor());
    QTest::keyClick(spin, Qt::Key_Up);
    EXPECT_EQ(spin->editor()->text(), QStringLiteral("2"));
    EXPECT_EQ(form().segmente[1].Breite, 5.0);
    EXPECT_EQ(breite->text(), QStringLiteral("0")); // slot 2 was never used

    // A typed number beyond the bounds goes back onto the bound when the focus leaves.
    replaceText(spin->editor(), QStringLiteral("9"));
    EXPECT_EQ(form().sedRandNr.text(), "9");
    click(widget(form().edtBreite));
    EXPECT_EQ(spin->editor()->text(), QStringLiteral("2"));
    EXPECT_TRUE(platform_.errors.empty()) << platform_.errors.front();
}

TEST_F(QtView, GoStaysDisabledUntilAFileIsConfirmed) {
    auto *go = widget<QPushButton>(form().bbnGo);
    click(go);
    EXPECT_EQ(memoLines(), QStringList{QStringLiteral("mmoStatus")});

    platform_.saveAnswers.push_back(std::nullopt);
    click(widget(form().bbnSave));
    ASSERT_EQ(platform_.saveAsked.size(), 1u);
    EXPECT_EQ(platform_.saveAsked[0].fileName, "test.i3d");
    EXPECT_EQ(platform_.saveAsked[0].filter,
              "Giants-Editor|*.i3d|glTF binär|*.glb|Wavefront OBJ|*.obj|alle Dateien|*.*");
    EXPECT_FALSE(go->isEnabled());
    EXPECT_EQ(widget<QLineEdit>(form().edtFileName)->text(), QStringLiteral("edtFileName"));

    const QString file = path(QStringLiteral("a.i3d"));
    chooseOutputFile(file);
    EXPECT_TRUE(go->isEnabled());
    EXPECT_EQ(widget<QLineEdit>(form().edtFileName)->text(), file);
    EXPECT_FALSE(QFile::exists(file)); // choosing does not write
    EXPECT_TRUE(platform_.errors.empty()) << platform_.errors.front();
}

TEST_F(QtView, CopyMemoPutsEveryLineOnTheClipboard) {
    chooseOutputFile(path(QStringLiteral("k.i3d")));
    click(widget(form().bbnGo));
    const QString shown = widget<QPlainTextEdit>(form().mmoStatus)->toPlainText();
    ASSERT_GT(shown.count(QLatin1Char('\n')), 10); // more lines than the memo shows at once

    click(widget(form().bbnCopyMemo));
    ASSERT_EQ(platform_.clipboard.size(), 1u);
    QString copied = QString::fromStdString(platform_.clipboard.back());
    copied.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (copied.endsWith(QLatin1Char('\n'))) copied.chop(1);
    EXPECT_EQ(copied, shown);

    auto *memo = widget<QPlainTextEdit>(form().mmoStatus);
    EXPECT_EQ(QApplication::focusWidget(), memo);
    EXPECT_EQ(memo->textCursor().position(), 0);
    EXPECT_FALSE(memo->textCursor().hasSelection());
    EXPECT_TRUE(platform_.errors.empty()) << platform_.errors.front();
}

TEST_F(QtView, AnUnreadableNumberShowsTheErrorBoxOnce) {
    replaceText(widget<QLineEdit>(form().edtAWinkel2), QStringLiteral("abc"));
    click(widget(form().edtARadius2));
    ASSERT_EQ(platform_.errors.size(), 1u);
    EXPECT_EQ(platform_.errors[0], "'abc' ist kein gültiger Gleitkommawert.");
    EXPECT_EQ(widget<QLabel>(form().lblAWinkel1)->text(), QStringLiteral("120"));
}

TEST_F(QtView, CharactersOutsideLatin1AreRefused) {
    auto *name = widget<QLineEdit>(form().edtTextur1FileName);
    click(name);
    QTest::keyClick(name, Qt::Key_End);
    // keyClicks only knows ASCII keys: the characters come as the text of key events.
    for (const QString &ch : {QStringLiteral("ä"), QStringLiteral("€"), QStringLiteral("ß")})
        QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, ch, Qt::NoModifier);
    EXPECT_EQ(name->text(), QStringLiteral("road_diffuse.ddsäß"));
    EXPECT_EQ(form().edtTextur1FileName.text, "road_diffuse.ddsäß");
}

TEST_F(QtView, ARunWritesTheSameBytesAsTheBatchTool) {
    const QString windowFile = path(QStringLiteral("fenster.i3d"));
    const QString cliFile = path(QStringLiteral("cli.i3d"));
    chooseOutputFile(windowFile);
    click(widget(form().bbnGo));
    ASSERT_TRUE(platform_.errors.empty()) << platform_.errors.front();

    QProcess cli;
    cli.setWorkingDirectory(tmp_.path());
    cli.start(QStringLiteral(KW_CLI), {QStringLiteral("-o"), cliFile});
    ASSERT_TRUE(cli.waitForFinished(60000));
    ASSERT_EQ(cli.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();

    QFile a(windowFile), b(cliFile);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly));
    const QByteArray windowBytes = a.readAll();
    EXPECT_GT(windowBytes.size(), 1000);
    EXPECT_TRUE(windowBytes == b.readAll());

    // The report, too, is the batch tool's.
    QString out = QString::fromUtf8(cli.readAllStandardOutput());
    if (out.endsWith(QLatin1Char('\n'))) out.chop(1);
    EXPECT_EQ(memoLines(), out.split(QLatin1Char('\n')));
}

TEST_F(QtView, ACloseRequestWritesTheSettingsFile) {
    // The user moves the window; the form keeps its place for the settings file.
    view_->move(37, 23);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view_->pos() == QPoint(37, 23); }));
    EXPECT_TRUE(view_->close());
    EXPECT_FALSE(view_->isVisible());

    QFile ini(QDir::current().filePath(QStringLiteral("Knotenwerk.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromLatin1(ini.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The window's size follows its place, so that the keys before it keep their order.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("[Preferences]"), QStringLiteral("minWinkel=15"),
                                  QStringLiteral("ScreenPos_Top=23"), QStringLiteral("ScreenPos_Left=37"),
                                  QStringLiteral("ScreenSize_Width=%1").arg(view_->width()),
                                  QStringLiteral("ScreenSize_Height=%1").arg(view_->height())}));
}

} // namespace
