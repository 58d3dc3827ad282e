#include "cli/CliPlatform.h"

#include "base/Paths.h"

#include <clocale>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

namespace kw {

namespace {

// Dialogs hand back full paths; a relative name from the command line means the working
// directory, as it would for the user typing it into the dialog.
std::string fullPath(const std::string &name) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(pathFromUtf8(name), ec);
    return ec ? name : utf8FromPath(p);
}

} // namespace

std::optional<std::string> CliPlatform::openDialog(const FileDialogOptions &options) {
    std::optional<std::string> answer = std::move(openAnswer);
    openAnswer.reset();
    if (!answer) return std::nullopt;
    std::error_code ec;
    if (options.mustExist && !std::filesystem::exists(pathFromUtf8(*answer), ec)) {
        refusedName = *answer;
        return std::nullopt;
    }
    return fullPath(*answer);
}

std::optional<std::string> CliPlatform::saveDialog(const FileDialogOptions &) {
    std::optional<std::string> answer = std::move(saveAnswer);
    saveAnswer.reset();
    if (!answer) return std::nullopt;
    return fullPath(*answer);
}

std::string CliPlatform::currentDirectory() {
    std::error_code ec;
    std::string dir = utf8FromPath(std::filesystem::current_path(ec));
    // A drive's root keeps its separator ("C:\\"), as "/" does.
    while (dir.size() > 1 && (dir.back() == '/' || dir.back() == kPathSeparator) &&
           !(dir.size() == 3 && dir[1] == ':'))
        dir.pop_back();
    return dir;
}

#ifdef _WIN32
char userDecimalSeparator() {
    wchar_t sep[8] = {};
    if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, sep, 8) > 0 && sep[0] == L',') return ',';
    return '.';
}
#else
char userDecimalSeparator() {
    std::setlocale(LC_ALL, "");
    const std::lconv *lc = std::localeconv();
    const char d = lc && lc->decimal_point && lc->decimal_point[0] ? lc->decimal_point[0] : '.';
    std::setlocale(LC_ALL, "C");
    return d == ',' ? ',' : '.';
}
#endif

} // namespace kw
