// The window's Platform on Qt: file dialogs, message boxes, clipboard, the user's decimal
// separator and the working directory.
#pragma once

#include "app/Platform.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

namespace kw {

// "desc|pattern|desc|pattern" as a QFileDialog name filter list "desc (pattern);;...".
// Patterns keep their platform meaning: "*.*" means every file, ';' separates patterns.
QString qtNameFilters(const std::string &filter);

class QtPlatform : public Platform {
  public:
    // Dialogs and message boxes are modal to `dialogParent` (which may be set later).
    explicit QtPlatform(QWidget *dialogParent = nullptr) : parent_(dialogParent) {}
    void setDialogParent(QWidget *parent) { parent_ = parent; }
    // Runs before any dialog or message box opens, so that the window behind it can show
    // the state the program has reached (the memo lines written before an error, say).
    void setBeforeModal(std::function<void()> beforeModal) { beforeModal_ = std::move(beforeModal); }

    std::optional<std::string> openDialog(const FileDialogOptions &options) override;
    std::optional<std::string> saveDialog(const FileDialogOptions &options) override;
    void warningBox(const std::string &text) override;
    void informationBox(const std::string &text) override;
    void errorBox(const std::string &message) override;
    bool question(const std::string &text) override;
    void setClipboardText(const std::string &text) override;
    char decimalSeparator() override;
    std::string currentDirectory() override;

  private:
    std::optional<std::string> fileDialog(const FileDialogOptions &options, bool save);

    void prepareModal();

    QPointer<QWidget> parent_;
    std::function<void()> beforeModal_;
    // The dialogs open where the previous one was confirmed, as the system's dialogs do,
    // but without moving the process's working directory there.
    QString lastFolder_;
};

} // namespace kw
