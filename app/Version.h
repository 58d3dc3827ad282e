// Who made the program and which version it is: one place for the caption, the Info box and
// the i3D file's Export element.
#pragma once

#include "version/ProjectVersion.h"

#include <string_view>

namespace kw {

// The author credit. It follows "Knotenwerk by " in the window caption, in the Info box and in
// the program attribute of the i3D file's Export element, so its spelling is part of every
// file the program writes.
inline constexpr const char *kCredit = "das Knotenwerk-Team";

// The version attribute of the i3D file's Export element. The bytes of every i3D file depend
// on it; change it only together with the golden files. It stamps the file layout the writer
// produces, not the program version.
inline constexpr const char *kFileExportVersion = "1.0.1";

// The version line of the Info box, spelled as the Info box has always shown it: major, a point,
// then minor and patch run together ("1.02" for 1.0.2), and the release date. The build checks
// below that it names the project version, so the Info box cannot fall behind --version.
inline constexpr const char *kInfoVersion = "Version 1.02 (2014-06-15)";

namespace version_detail {

constexpr bool take(std::string_view &text, std::string_view prefix) {
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

constexpr bool takeNumber(std::string_view &text, int number) {
    char digits[12] = {};
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number > 0);
    while (n > 0)
        if (!take(text, std::string_view(&digits[--n], 1))) return false;
    return true;
}

} // namespace version_detail

// Whether `line` is the Info box spelling "Version <major>.<minor><patch> (<date>)".
constexpr bool infoVersionNames(std::string_view line, int major, int minor, int patch,
                                std::string_view date) {
    using namespace version_detail;
    return take(line, "Version ") && takeNumber(line, major) && take(line, ".") && takeNumber(line, minor) &&
           takeNumber(line, patch) && take(line, " (") && take(line, date) && take(line, ")") && line.empty();
}

static_assert(infoVersionNames(kInfoVersion, kProjectVersionMajor, kProjectVersionMinor, kProjectVersionPatch,
                               kReleaseDate),
              "The Info box line must name project() version and KW_RELEASE_DATE of CMakeLists.txt");

} // namespace kw
