// The window's outside world for the batch tool: the dialogs are answered from the command
// line, message boxes are kept for the tool to print, and nothing is ever asked.
#pragma once

#include "app/Platform.h"

#include <optional>
#include <string>
#include <vector>

namespace kw {

class CliPlatform : public Platform {
  public:
    explicit CliPlatform(char decimalSeparator) : separator_(decimalSeparator) {}

    // The name the next open or save dialog chooses; nothing cancels it.
    std::optional<std::string> openAnswer, saveAnswer;
    // Set when an open dialog that only takes existing files was answered with a name of
    // nothing there; the dialog then counts as cancelled.
    std::optional<std::string> refusedName;

    std::vector<std::string> warnings, errors;

    std::optional<std::string> openDialog(const FileDialogOptions &options) override;
    std::optional<std::string> saveDialog(const FileDialogOptions &options) override;
    void warningBox(const std::string &text) override { warnings.push_back(text); }
    void informationBox(const std::string &) override {}
    void errorBox(const std::string &message) override { errors.push_back(message); }
    // There is nobody to answer: the cautious answer.
    bool question(const std::string &) override { return false; }
    void setClipboardText(const std::string &) override {}
    char decimalSeparator() override { return separator_; }
    std::string currentDirectory() override;

  private:
    char separator_;
};

// The decimal separator of the user's locale: as the C library sees it (LC_ALL, LC_NUMERIC,
// LANG), on Windows the user's regional settings (GetLocaleInfoEx); the program itself goes
// on in the "C" locale.
char userDecimalSeparator();

} // namespace kw
