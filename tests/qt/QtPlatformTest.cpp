/*
 * Checks the platform layer against real Qt: filter strings, the save and open dialogs, the
 * clipboard, the working directory and the decimal separator. The dialog calls block until the
 * dialog closes, so each test first queues a callback that plays the user and then makes the call.
 * The clipboard and the dialogs need a running QApplication.
 */
#include "app/qt/QtPlatform.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace {

// Runs `inspect` on the file dialog once it is open; the dialog is closed afterwards in any case.
void whenDialogOpens(const std::function<void(QFileDialog &)> &inspect) {
    // The zero timer fires only once an event loop runs, here the dialog's own, so this must be
    // called before the dialog is opened. The callback is captured by copy because this function
    // has returned by then.
    QTimer::singleShot(0, qApp, [inspect] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            ADD_FAILURE() << "no file dialog";
            return;
        }
        inspect(*dialog);
        // A dialog left open would keep the blocked call from ever returning.
        if (dialog->isVisible()) dialog->reject();
    });
}

} // namespace

TEST(QtPlatform, FiltersBecomeQtNameFilters) {
    // Captions and patterns alternate between bars; "*.*" turns into "*", and semicolons between
    // patterns into spaces.
    EXPECT_EQ(kw::qtNameFilters("dds-Bilder|*.dds|Alle Dateien|*.*"),
              QStringLiteral("dds-Bilder (*.dds);;Alle Dateien (*)"));
    EXPECT_EQ(kw::qtNameFilters("Bilder|*.png;*.jpg"), QStringLiteral("Bilder (*.png *.jpg)"));
}

TEST(QtPlatform, SaveDialogProposesTheNameAddsTheExtensionAndKeepsTheWorkingDirectory) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("ziel")));
    const QString cwd = QDir::currentPath();

    kw::QtPlatform platform;
    QString proposed;
    whenDialogOpens([&](QFileDialog &d) {
        EXPECT_EQ(d.nameFilters(),
                  (QStringList{QStringLiteral("Giants-Editor (*.i3d)"), QStringLiteral("alle Dateien (*)")}));
        EXPECT_EQ(d.defaultSuffix(), QStringLiteral("i3d"));
        EXPECT_TRUE(d.testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptSave);
        proposed = d.selectedFiles().value(0);
        d.setDirectory(tmp.filePath(QStringLiteral("ziel")));
        d.selectFile(QStringLiteral("kreuzung"));
        // QFileDialog::accept is protected; through the base class the call is allowed and still
        // reaches the override. That adds the suffix, so "kreuzung" comes back as
        // "ziel/kreuzung.i3d".
        static_cast<QDialog &>(d).accept(); // as the dialog's own button does
    });
    const auto chosen =
        platform.saveDialog({"Giants-Editor|*.i3d|alle Dateien|*.*", "i3d", "test.i3d", false});
    EXPECT_TRUE(proposed.endsWith(QStringLiteral("/test.i3d"))) << proposed.toStdString();
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, tmp.filePath(QStringLiteral("ziel/kreuzung.i3d")).toStdString());
    EXPECT_EQ(QDir::currentPath(), cwd);
}

TEST(QtPlatform, OpenDialogWantsAnExistingFileAndCancelGivesNothing) {
    kw::QtPlatform platform;
    whenDialogOpens([](QFileDialog &d) {
        EXPECT_EQ(d.fileMode(), QFileDialog::ExistingFile);
        EXPECT_EQ(d.acceptMode(), QFileDialog::AcceptOpen);
        d.reject();
    });
    EXPECT_FALSE(
        platform.openDialog({"dds-Bilder|*.dds|Alle Dateien|*.*", "", "test.dds", true}).has_value());
}

TEST(QtPlatform, ClipboardAndWorkingDirectory) {
    kw::QtPlatform platform;
    platform.setClipboardText("Geometrie: Breite = 7.0000\r\nZeile zwei äö");
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QString::fromUtf8("Geometrie: Breite = 7.0000\r\nZeile zwei äö"));
    EXPECT_EQ(platform.currentDirectory(), QDir::currentPath().toStdString());
    // The separator may vary with the locale, so both are accepted.
    const char sep = platform.decimalSeparator();
    EXPECT_TRUE(sep == '.' || sep == ',');
}
