#include "base/Paths.h"

#include "base/Text.h"

#include <algorithm>
#include <cwctype>
#ifndef _WIN32
#include <cerrno>
#include <sys/stat.h>
#endif

namespace kw {

#ifdef _WIN32
std::wstring wideFromUtf8(std::string_view utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    forEachCodePoint(utf8, [&](char32_t cp) {
        if (cp >= 0x10000) {
            // Beyond U+FFFF a character takes two units, each holding ten bits of what is left
            // after this subtraction: U+1F600 leaves 0xF600, giving 0xD83D and 0xDE00.
            cp -= 0x10000;
            out += static_cast<wchar_t>(0xD800 + (cp >> 10));
            out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<wchar_t>(cp);
        }
    });
    return out;
}

std::string utf8FromWide(std::wstring_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t cp = static_cast<char16_t>(wide[i]);
        // The bounds test must precede the look at the next unit. The ++i consumes the low half,
        // so that the loop does not meet it again as a lone surrogate.
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] < 0xE000)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char32_t>(wide[++i]) - 0xDC00);
        // A lone surrogate cannot be UTF-8; it becomes U+FFFD.
        if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::filesystem::path pathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(wideFromUtf8(utf8));
}

std::string utf8FromPath(const std::filesystem::path &path) {
    return utf8FromWide(path.native());
}
#else
std::filesystem::path pathFromUtf8(std::string_view utf8) {
    return std::filesystem::path(std::string(utf8));
}

std::string utf8FromPath(const std::filesystem::path &path) {
    return path.native();
}
#endif

std::string joinPath(std::string_view folder, std::string_view name) {
    std::string out(folder);
    // An empty folder adds no separator, since a leading one would turn a relative name into one
    // at the root. On Windows a folder ending in '/' also counts as closed.
    if (!out.empty() && out.back() != '/' && out.back() != kPathSeparator) out += kPathSeparator;
    out += name;
    return out;
}

std::string fileNameOf(std::string_view path) {
    return utf8FromPath(pathFromUtf8(path).filename());
}

std::string placeOf(std::string_view name) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(pathFromUtf8(name), ec);
    // A failure never reaches the caller: each step falls back to a weaker form of the name.
    if (ec) p = pathFromUtf8(name);
    std::filesystem::path resolved = std::filesystem::weakly_canonical(p, ec);
    // This works on the text alone, so "a/link/../b" becomes "a/b" without a look at where link
    // leads.
    if (ec) resolved = p.lexically_normal();
#ifdef _WIN32
    std::wstring folded = resolved.native();
    for (wchar_t &c : folded)
        c = static_cast<wchar_t>(std::towlower(c));
    return utf8FromWide(folded);
#else
    return resolved.native();
#endif
}

std::vector<std::string> distinctPlaces(const std::vector<std::string> &names) {
    // Names written alike stand for one folder, and one needs no order: it is not resolved.
    if (!names.empty() &&
        std::all_of(names.begin(), names.end(), [&](const std::string &n) { return n == names.front(); }))
        return {names.front()};
    std::vector<std::string> places;
    places.reserve(names.size());
    for (const std::string &name : names)
        places.push_back(placeOf(name));
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    return places;
}

#ifndef _WIN32
namespace {

// The last component of the place of a name that is not there, as placeOf has it: the
// missing end of a name is kept as the name has it. Empty when the name ends in a folder
// ("", "." or ".."), whose place cannot be told without resolving it.
std::string lastComponentOfMissing(const std::filesystem::path &name) {
    std::string last = name.filename().native();
    if (last == "." || last == "..") return {};
    return last;
}

} // namespace
#endif

bool namesOneFile(std::string_view a, std::string_view b) {
    namespace fs = std::filesystem;
    const fs::path pa = pathFromUtf8(a), pb = pathFromUtf8(b);
    std::error_code ec;
#ifndef _WIN32
    // One look at each name tells both whether it is there and which file it is: two files
    // that are there are one file exactly when they are the same file of the same device.
    struct stat sa {}, sb{};
    const int ea = ::stat(pa.c_str(), &sa) == 0 ? 0 : errno, eb = ::stat(pb.c_str(), &sb) == 0 ? 0 : errno;
    if (ea == 0 && eb == 0) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (ea == ENOENT && eb == ENOENT) {
        // Neither is there: their places end in their own last components, so two different
        // ones are two places, without resolving the folders.
        const std::string lastA = lastComponentOfMissing(pa), lastB = lastComponentOfMissing(pb);
        if (!lastA.empty() && !lastB.empty() && lastA != lastB) return false;
    }
#endif
    // Otherwise the places tell (on Windows folded to lower case, without trailing dots).
    if (placeOf(a) == placeOf(b)) return true;
    return fs::equivalent(pa, pb, ec) && !ec;
}

} // namespace kw
