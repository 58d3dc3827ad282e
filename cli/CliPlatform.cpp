#include "cli/CliPlatform.h"

#include <clocale>
#include <filesystem>

namespace kw {

namespace {

// Dialogs hand back full paths; a relative name from the command line means the working
// directory, as it would for the user typing it into the dialog.
std::string fullPath(const std::string &name) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(name, ec);
    return ec ? name : p.string();
}

} // namespace

std::optional<std::string> CliPlatform::openDialog(const FileDialogOptions &options) {
    std::optional<std::string> answer = std::move(openAnswer);
    openAnswer.reset();
    if (!answer)
        return std::nullopt;
    std::error_code ec;
    if (options.mustExist && !std::filesystem::exists(*answer, ec)) {
        refusedName = *answer;
        return std::nullopt;
    }
    return fullPath(*answer);
}

std::optional<std::string> CliPlatform::saveDialog(const FileDialogOptions &) {
    std::optional<std::string> answer = std::move(saveAnswer);
    saveAnswer.reset();
    if (!answer)
        return std::nullopt;
    return fullPath(*answer);
}

std::string CliPlatform::currentDirectory() {
    std::error_code ec;
    std::string dir = std::filesystem::current_path(ec).string();
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    return dir;
}

char userDecimalSeparator() {
    std::setlocale(LC_ALL, "");
    const std::lconv *lc = std::localeconv();
    const char d = lc && lc->decimal_point && lc->decimal_point[0] ? lc->decimal_point[0] : '.';
    std::setlocale(LC_ALL, "C");
    return d == ',' ? ',' : '.';
}

} // namespace kw
