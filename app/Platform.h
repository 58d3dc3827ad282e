// Everything the window's logic needs from the world outside it. The Qt view implements it
// for real, the batch tool answers it from its command line, and tests script it.
#pragma once

#include <optional>
#include <string>

namespace kw {

struct FileDialogOptions {
    std::string filter;     // description and pattern alternating, joined by '|'
    std::string defaultExt; // without dot; empty for none
    std::string fileName;   // the name proposed
    bool mustExist = false; // open dialogs: refuse names of files that do not exist
};

class Platform {
  public:
    virtual ~Platform() = default;

    // The chosen file's full path, or nothing when the user cancels.
    virtual std::optional<std::string> openDialog(const FileDialogOptions &options) = 0;
    virtual std::optional<std::string> saveDialog(const FileDialogOptions &options) = 0;

    // Modal message boxes with a single OK button: caption "Warnung" and warning icon,
    // caption "Informationen" and information icon, the error box with its stop icon
    // (`message` already ends with the full stop).
    virtual void warningBox(const std::string &text) = 0;
    virtual void informationBox(const std::string &text) = 0;
    virtual void errorBox(const std::string &message) = 0;
    // A yes/no question; true for yes.
    virtual bool question(const std::string &text) = 0;

    virtual void setClipboardText(const std::string &text) = 0;
    // The user's decimal separator, '.' or ','.
    virtual char decimalSeparator() = 0;
    // The process's working directory, without a trailing slash.
    virtual std::string currentDirectory() = 0;
};

} // namespace kw
