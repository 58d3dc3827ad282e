#include "persist/IniStore.h"

#include "base/Errors.h"
#include "base/FileWrite.h"
#include "base/Paths.h"
#include "base/Text.h"

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kw {
namespace {

// Only regular files are read: a pipe or device behind the name could block or never end.
// Returns the errno on failure.
#ifdef _WIN32
// Bytes as they are on disk: no text mode ends the read at a Ctrl-Z or changes line ends.
int readWholeFile(const std::string &path, std::string &out) {
    const HANDLE h = CreateFileW(wideFromUtf8(path).c_str(), GENERIC_READ,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        const DWORD attributes = GetFileAttributesW(wideFromUtf8(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return EISDIR;
        return windowsIoError(err).code();
    }
    int err = 0;
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileInformationByHandle(h, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        err = EINVAL;
    out.clear();
    char buf[65536];
    while (err == 0) {
        DWORD n = 0;
        if (!ReadFile(h, buf, sizeof buf, &n, nullptr))
            err = windowsIoError(GetLastError()).code();
        else if (n == 0)
            break;
        else
            out.append(buf, n);
    }
    CloseHandle(h);
    return err;
}
#else
int readWholeFile(const std::string &path, std::string &out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (err != 0) {
        ::close(fd);
        return err;
    }
    out.clear();
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            ::close(fd);
            return err;
        }
        if (n == 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return 0;
}
#endif

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

struct Line {
    enum class Kind { Other, Section, Key };
    std::size_t begin = 0;
    std::size_t contentEnd = 0; // before "\r\n" or "\n"
    std::size_t end = 0;        // after the line end, if any
    Kind kind = Kind::Other;
    std::string_view name;  // section or key name, trimmed
    std::string_view value; // trimmed, quotes still on

    bool hasLineEnd() const { return end > contentEnd; }
};

Line classify(std::string_view bytes, std::size_t begin, std::size_t contentEnd, std::size_t end) {
    Line line;
    line.begin = begin;
    line.contentEnd = contentEnd;
    line.end = end;
    const std::string_view text = trim(bytes.substr(begin, contentEnd - begin));
    if (text.empty() || text.front() == ';')
        return line;
    if (text.front() == '[') {
        const auto close = text.find(']');
        if (close != std::string_view::npos) {
            line.kind = Line::Kind::Section;
            line.name = trim(text.substr(1, close - 1));
        }
        return line;
    }
    const auto eq = text.find('=');
    if (eq == std::string_view::npos)
        return line;
    line.name = trim(text.substr(0, eq));
    if (line.name.empty())
        return line;
    line.kind = Line::Kind::Key;
    line.value = trim(text.substr(eq + 1));
    return line;
}

std::vector<Line> splitLines(std::string_view bytes) {
    std::vector<Line> lines;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const auto nl = bytes.find('\n', pos);
        const std::size_t end = nl == std::string_view::npos ? bytes.size() : nl + 1;
        std::size_t contentEnd = nl == std::string_view::npos ? bytes.size() : nl;
        if (nl != std::string_view::npos && contentEnd > pos && bytes[contentEnd - 1] == '\r')
            --contentEnd;
        lines.push_back(classify(bytes, pos, contentEnd, end));
        pos = end;
    }
    return lines;
}

struct Location {
    std::optional<std::size_t> section;
    std::optional<std::size_t> key;
    std::size_t insertAfter = 0; // last key line of the section, else its header
};

// `section` and `key` are trimmed ISO-8859-1 names.
Location locate(const std::vector<Line> &lines, std::string_view section, std::string_view key) {
    Location loc;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line &line = lines[i];
        if (line.kind == Line::Kind::Section) {
            if (loc.section)
                break;
            if (equalsIgnoringAsciiCase(line.name, section)) {
                loc.section = i;
                loc.insertAfter = i;
            }
        } else if (line.kind == Line::Kind::Key && loc.section) {
            if (equalsIgnoringAsciiCase(line.name, key)) {
                loc.key = i;
                break;
            }
            loc.insertAfter = i;
        }
    }
    return loc;
}

std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The name as it would appear in the file, or nothing when no file could hold it.
std::optional<std::string> lookupName(std::string_view utf8) {
    const std::string_view t = trim(utf8);
    if (t.empty() || !fitsLatin1(t))
        return std::nullopt;
    return utf8ToLatin1(t);
}

std::optional<int> parseInteger(std::string_view s) {
    s = trim(s);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        // from_chars would accept a second sign.
        if (s.empty() || s.front() == '-')
            return std::nullopt;
    }
    int value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size())
        return std::nullopt;
    return value;
}

void requireLatin1(std::string_view utf8) {
    if (!fitsLatin1(utf8))
        throw Error("'" + std::string(utf8) + "' enthält Zeichen, die in ISO-8859-1 nicht darstellbar sind");
}

bool hasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// Returns the trimmed name in ISO-8859-1.
std::string checkedSectionName(std::string_view section) {
    const std::string_view t = trim(section);
    if (t.empty() || hasLineBreak(t) || t.find_first_of("[]") != std::string_view::npos)
        throw Error("Ungültiger Abschnittsname '" + std::string(section) + "'");
    requireLatin1(t);
    return utf8ToLatin1(t);
}

std::string checkedKeyName(std::string_view key) {
    const std::string_view t = trim(key);
    // A leading ';' would turn the line into a comment.
    if (t.empty() || hasLineBreak(t) || t.find_first_of("=[]") != std::string_view::npos || t.front() == ';')
        throw Error("Ungültiger Schlüssel '" + std::string(key) + "'");
    requireLatin1(t);
    return utf8ToLatin1(t);
}

std::string checkedValue(std::string_view key, std::string_view value) {
    if (hasLineBreak(value))
        throw Error("Der Wert für '" + std::string(key) + "' darf keinen Zeilenumbruch enthalten");
    requireLatin1(value);
    return utf8ToLatin1(value);
}

std::string lineEndFor(std::string_view bytes) {
    const bool lfOnly = bytes.find('\n') != std::string_view::npos && bytes.find("\r\n") == std::string_view::npos;
    return lfOnly ? "\n" : "\r\n";
}

std::string absolutePath(const std::string &path) {
    std::error_code ec;
    const std::filesystem::path p = pathFromUtf8(path);
    const auto abs = std::filesystem::absolute(p, ec);
    return utf8FromPath((ec ? p : abs).lexically_normal());
}

} // namespace

IniStore::IniStore(std::string path) : path_(std::move(path)) {}

bool IniStore::fileExists() const {
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(wideFromUtf8(path_).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
#else
    struct stat st {};
    return ::stat(path_.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
#endif
}

std::string IniStore::readString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    const auto sectionName = lookupName(section);
    const auto keyName = lookupName(key);
    std::string bytes;
    if (!sectionName || !keyName || readWholeFile(path_, bytes) != 0)
        return std::string(defaultValue);
    const auto lines = splitLines(bytes);
    const Location loc = locate(lines, *sectionName, *keyName);
    if (!loc.key)
        return std::string(defaultValue);
    return latin1ToUtf8(unquote(lines[*loc.key].value));
}

int IniStore::readInteger(std::string_view section, std::string_view key, int defaultValue) const {
    // A sentinel default cannot tell a missing key from one holding the sentinel.
    const std::string text = readString(section, key, "");
    return parseInteger(text).value_or(defaultValue);
}

bool IniStore::readBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniStore::writeString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string sectionName = checkedSectionName(section);
    const std::string keyName = checkedKeyName(key);
    const std::string valueBytes = checkedValue(key, value);
    const std::string failure = "In " + absolutePath(path_) + " kann nicht geschrieben werden";

    std::string old;
    if (const int err = readWholeFile(path_, old); err == ENOENT)
        old.clear();
    else if (err != 0)
        // Writing now would throw away contents we could not see.
        throw Error(failure);

    const auto lines = splitLines(old);
    const Location loc = locate(lines, sectionName, keyName);
    const std::string eol = lineEndFor(old);
    std::string out;
    out.reserve(old.size() + sectionName.size() + keyName.size() + valueBytes.size() + 16);

    if (loc.key) {
        const Line &line = lines[*loc.key];
        out.append(old, 0, line.begin);
        out.append(line.name).append("=").append(valueBytes);
        out.append(old, line.contentEnd, std::string::npos);
    } else if (loc.section) {
        const Line &line = lines[loc.insertAfter];
        out.append(old, 0, line.end);
        if (!line.hasLineEnd())
            out += eol;
        out.append(keyName).append("=").append(valueBytes).append(eol);
        out.append(old, line.end, std::string::npos);
    } else {
        out = old;
        if (!lines.empty()) {
            if (!lines.back().hasLineEnd())
                out += eol;
            const Line &last = lines.back();
            if (!trim(std::string_view(old).substr(last.begin, last.contentEnd - last.begin)).empty())
                out += eol;
        }
        out.append("[").append(sectionName).append("]").append(eol);
        out.append(keyName).append("=").append(valueBytes).append(eol);
    }

    try {
        replaceFileContents(path_, out);
    } catch (const IoError &) {
        throw Error(failure);
    }
}

void IniStore::writeInteger(std::string_view section, std::string_view key, int value) {
    writeString(section, key, std::to_string(value));
}

void IniStore::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

} // namespace kw
