/*
 * Carries the program's UTF-8 requests into Qt dialogs and message boxes and hands the user's
 * answers back as UTF-8. Each dialog or box first runs prepareModal() and then blocks in exec()
 * until it is closed. Opening and saving share fileDialog(), which rewrites the filter string for
 * Qt and remembers the folder of the last confirmed file for the next call. Clipboard, decimal
 * separator and working directory are passed on directly and keep no state here.
 */
#include "app/qt/QtPlatform.h"

#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

namespace kw {
namespace {

// The length is passed along, so a NUL inside the string doesn't end the text early.
QString fromUtf8(const std::string &s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The window's texts break lines with a carriage return alone, as the system's message
// boxes understand it; a Qt label needs a line feed.
QString messageText(const std::string &text) {
    QString t = fromUtf8(text);
    // Pairs go first: with single carriage returns replaced before them, "a\r\nb" would get two
    // line feeds and show an empty line.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

void showBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const std::string &text) {
    QMessageBox box(icon, caption, messageText(text), QMessageBox::Ok, parent);
    box.exec();
}

// The extension of a name filter's first pattern when it is "*.ext" ("i3D (*.i3d)" gives
// "i3d"), else `fallback`.
QString filterExtension(const QString &filter, const QString &fallback) {
    // The last parenthesis counts, so the description may hold its own: "Data (old) (*.txt *.csv)"
    // leaves "*.txt *.csv" and returns "txt". Without a parenthesis the list stays empty and the
    // fallback is returned.
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    const QString patterns =
        open < 0 ? QString() : filter.mid(open + 1).chopped(filter.endsWith(QLatin1Char(')')) ? 1 : 0);
    const QString first = patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(0);
    if (!first.startsWith(QLatin1String("*."))) return fallback;
    const QString ext = first.mid(2);
    // Catches wildcards within the extension, as in "*.i3?"; a plain "*" has already failed the
    // test above.
    if (ext.isEmpty() || ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?'))) return fallback;
    return ext;
}

} // namespace

QString qtNameFilters(const std::string &filter) {
    const QStringList parts = fromUtf8(filter).split(QLatin1Char('|'));
    QStringList filters;
    // Walks in pairs: "Text|*.txt;*.md|All|*.*" becomes "Text (*.txt *.md);;All (*)". A last
    // description without a pattern is dropped, and an empty filter gives an empty string.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString &pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*")) pattern = QStringLiteral("*");
        }
        filters << parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

void QtPlatform::prepareModal() {
    if (beforeModal_) beforeModal_();
}

// Returns the path with native separators, or nullopt on cancel, which leaves lastFolder_ as it
// was.
std::optional<std::string> QtPlatform::fileDialog(const FileDialogOptions &options, bool save) {
    QFileDialog dialog(parent_);
    // Set before the other properties, so that they act on Qt's own dialog from the start.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(qtNameFilters(options.filter).split(QStringLiteral(";;")));
    dialog.setDefaultSuffix(fromUtf8(options.defaultExt));
    if (save && !options.defaultExt.empty()) {
        // As the system's save dialog does: a name typed without extension gets the one of
        // the file type chosen, or the default extension while "all files" is chosen.
        const QString fallback = fromUtf8(options.defaultExt);
        // `fallback` is captured by copy because it goes out of scope before exec() runs and the
        // signal can fire.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, fallback](const QString &filter) {
                             dialog.setDefaultSuffix(filterExtension(filter, fallback));
                         });
    }
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // The dialog accepts an existing file without asking, so the path returned may name one.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(options.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    dialog.setDirectory(lastFolder_.isEmpty() ? QDir::currentPath() : lastFolder_);
    dialog.selectFile(fromUtf8(options.fileName));
    prepareModal();
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    const QString chosen = QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
    lastFolder_ = QFileInfo(chosen).absolutePath();
    return chosen.toStdString();
}

std::optional<std::string> QtPlatform::openDialog(const FileDialogOptions &options) {
    return fileDialog(options, false);
}

std::optional<std::string> QtPlatform::saveDialog(const FileDialogOptions &options) {
    return fileDialog(options, true);
}

void QtPlatform::warningBox(const std::string &text) {
    prepareModal();
    showBox(parent_, QMessageBox::Warning, QStringLiteral("Warnung"), text);
}

void QtPlatform::informationBox(const std::string &text) {
    prepareModal();
    showBox(parent_, QMessageBox::Information, QStringLiteral("Informationen"), text);
}

void QtPlatform::errorBox(const std::string &message) {
    prepareModal();
    showBox(parent_, QMessageBox::Critical, QStringLiteral("Fehler"), message);
}

bool QtPlatform::question(const std::string &text) {
    prepareModal();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Bestätigen"), messageText(text),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    // Set by hand, so the answers stay German whichever Qt translation is installed.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Nein"));
    // Anything but Yes gives false, closing the box with Escape included.
    return box.exec() == QMessageBox::Yes;
}

void QtPlatform::setClipboardText(const std::string &text) {
    QGuiApplication::clipboard()->setText(fromUtf8(text));
}

char QtPlatform::decimalSeparator() {
    // A separator that is neither comma nor point is reported as '.'.
    return QLocale::system().decimalPoint() == QLatin1String(",") ? ',' : '.';
}

std::string QtPlatform::currentDirectory() {
    QString dir = QDir::currentPath();
    // "C:/" becomes "C:", and the root "/" becomes an empty string.
    while (dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir.toStdString();
}

} // namespace kw
