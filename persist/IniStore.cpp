/*
 * Reads and edits INI text as one ISO-8859-1 byte buffer that stays fixed after loading, so byte
 * offsets into it can identify sections and key lines. IniFile's constructor loads the buffer and
 * indexes its section headers; a lookup goes from findSection to findKey, and key lines are
 * indexed only when their section is first used. Writes pass the name and value checks first, then
 * collect beside the buffer as replaced values, added keys or appended sections. contents() merges
 * these with the original bytes, and save() must be called to bring them to disk. IniStore wraps
 * single calls, building a fresh IniFile for each.
 */
#include "persist/IniStore.h"

#include "base/Errors.h"
#include "base/FileRead.h"
#include "base/FileWrite.h"
#include "base/Paths.h"
#include "base/Text.h"
#include "persist/Messages.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <utility>

namespace kw {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Strips blanks and tabs only. A '\r' that is not part of a line end stays in the text.
std::string_view trim(std::string_view s) {
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Independent of the locale: bytes above 127 pass through unchanged, so an accented capital and
// its small letter count as different.
char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i])) return false;
    return true;
}

// Offsets count from the start of the whole buffer. The views point into that buffer as well, so a
// Line must not outlive the bytes it was made from.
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

// The order of the tests decides mixed cases. "[a=b" has no ']' and is ignored instead of becoming
// a key, ";a=b" is a comment, and "=b" has no name and is ignored. "a = b=c" gives the name "a"
// and the value "b=c".
Line classify(std::string_view bytes, std::size_t begin, std::size_t contentEnd, std::size_t end) {
    Line line;
    line.begin = begin;
    line.contentEnd = contentEnd;
    line.end = end;
    const std::string_view text = trim(bytes.substr(begin, contentEnd - begin));
    if (text.empty() || text.front() == ';') return line;
    if (text.front() == '[') {
        const auto close = text.find(']');
        if (close != std::string_view::npos) {
            line.kind = Line::Kind::Section;
            line.name = trim(text.substr(1, close - 1));
        }
        return line;
    }
    const auto eq = text.find('=');
    if (eq == std::string_view::npos) return line;
    line.name = trim(text.substr(0, eq));
    if (line.name.empty()) return line;
    line.kind = Line::Kind::Key;
    line.value = trim(text.substr(eq + 1));
    return line;
}

std::string_view unquote(std::string_view v) {
    // The length test keeps a lone quote character from counting as its own partner. One pair at
    // most is removed, and blanks inside it stay.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

// The name as it would appear in the file, or nothing when no file could hold it.
std::optional<std::string> lookupName(std::string_view utf8) {
    // A name with characters outside ISO-8859-1 cannot match anything in the buffer, so reads
    // treat it as absent, whereas the checks for writing throw.
    const std::string_view t = trim(utf8);
    if (t.empty() || !fitsLatin1(t)) return std::nullopt;
    return utf8ToLatin1(t);
}

// The whole text must be the number: "+5" gives 5, while "12abc", "+-5", "+ 5" and 2147483648
// (with a 32-bit int) give nothing. from_chars accepts no leading '+', hence the separate step.
std::optional<int> parseInteger(std::string_view s) {
    s = trim(s);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        // from_chars would accept a second sign.
        if (s.empty() || s.front() == '-') return std::nullopt;
    }
    int value = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return value;
}

void requireLatin1(std::string_view utf8) {
    if (!fitsLatin1(utf8)) throw Error(msgNotLatin1(std::string(utf8)));
}

bool hasLineBreak(std::string_view s) {
    // A lone '\r' counts too: written before a bare '\n', it would be read back as part of the
    // line end.
    return s.find_first_of("\r\n") != std::string_view::npos;
}

// Returns the trimmed name in ISO-8859-1.
std::string checkedSectionName(std::string_view section) {
    const std::string_view t = trim(section);
    // Brackets are refused because a header's name ends at the first ']': "a]b" would be read back
    // as "a".
    if (t.empty() || hasLineBreak(t) || t.find_first_of("[]") != std::string_view::npos)
        throw Error(msgBadSectionName(std::string(section)));
    requireLatin1(t);
    return utf8ToLatin1(t);
}

std::string checkedKeyName(std::string_view key) {
    // The name must survive classify(): "a=b" would be split at its '=' and found as "a", and a
    // leading '[' would stop the line from being a key.
    const std::string_view t = trim(key);
    // A leading ';' would turn the line into a comment.
    if (t.empty() || hasLineBreak(t) || t.find_first_of("=[]") != std::string_view::npos || t.front() == ';')
        throw Error(msgBadKey(std::string(key)));
    requireLatin1(t);
    return utf8ToLatin1(t);
}

std::string checkedValue(std::string_view key, std::string_view value) {
    // The key serves only to name the value in the message.
    if (hasLineBreak(value)) throw Error(msgValueWithLineBreak(std::string(key)));
    requireLatin1(value);
    return utf8ToLatin1(value);
}

std::string lineEndFor(std::string_view bytes) {
    // A single CRLF anywhere, or no line break at all, selects CRLF.
    const bool lfOnly =
        bytes.find('\n') != std::string_view::npos && bytes.find("\r\n") == std::string_view::npos;
    return lfOnly ? "\n" : "\r\n";
}

std::string absolutePath(const std::string &path) {
    std::error_code ec;
    const std::filesystem::path p = pathFromUtf8(path);
    // If the absolute path cannot be determined, the path as given is used, so the error message
    // can still be built.
    const auto abs = std::filesystem::absolute(p, ec);
    return utf8FromPath((ec ? p : abs).lexically_normal());
}

// The line that starts at `begin`.
Line lineAt(std::string_view bytes, std::size_t begin) {
    // `begin` may be at most the size of the buffer. Without a '\n' the line runs to the end of
    // the buffer, and contentEnd equals end.
    const void *nlp = std::memchr(bytes.data() + begin, '\n', bytes.size() - begin);
    const std::size_t nl =
        nlp ? static_cast<std::size_t>(static_cast<const char *>(nlp) - bytes.data()) : bytes.size();
    const std::size_t end = nlp ? nl + 1 : bytes.size();
    std::size_t contentEnd = nl;
    // The comparison with `begin` keeps an empty first line from looking at the byte before the
    // buffer.
    if (nlp && contentEnd > begin && bytes[contentEnd - 1] == '\r') --contentEnd;
    return classify(bytes, begin, contentEnd, end);
}

// FNV-1a over the lower-cased bytes, so names that differ only in ASCII case hash alike. Different
// names can share a hash; callers therefore compare the names as well.
std::uint32_t nameHash(std::string_view name) {
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= static_cast<unsigned char>(asciiLower(c));
        h *= 16777619u;
    }
    return h;
}

// A quick look whether the line at `begin` may be a section header, before classifying it.
bool mayBeHeader(std::string_view bytes, std::size_t begin) {
    while (begin < bytes.size() && isBlank(bytes[begin]))
        ++begin;
    return begin < bytes.size() && bytes[begin] == '[';
}

std::size_t lastLineBegin(std::string_view bytes) {
    // The buffer must not be empty. A final '\n' belongs to the last line and is skipped in the
    // search: "a\nb\n" and "a\nb" both give 2. For "\n" alone searchEnd is 0, and the guard keeps
    // the subtraction from wrapping.
    const std::size_t searchEnd = bytes.back() == '\n' ? bytes.size() - 1 : bytes.size();
    const std::size_t nl = searchEnd == 0 ? std::string_view::npos : bytes.rfind('\n', searchEnd - 1);
    return nl == std::string_view::npos ? 0 : nl + 1;
}

std::string_view readValue(std::string_view written) {
    // Trimming comes first so that quotes surrounded by blanks are still recognised, the same
    // order as for a line of the file.
    return unquote(trim(written));
}

} // namespace

// --- IniFile -------------------------------------------------------------------------------

IniFile::IniFile(std::string path) : path_(std::move(path)) {
    readError_ = readWholeFile(path_, bytes_, kMaxIniFileBytes);
    // The conversion must precede the line-end choice and the header scan, since both work on the
    // converted bytes and the stored offsets refer to them.
    bytes_ = latin1FromFileBytes(std::move(bytes_));
    exists_ = readError_ == 0 || isPresentAndNotAFolder(path_);
    eol_ = lineEndFor(bytes_);

    const std::string_view bytes = bytes_;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const void *nl = std::memchr(bytes.data() + pos, '\n', bytes.size() - pos);
        const std::size_t next =
            nl ? static_cast<std::size_t>(static_cast<const char *>(nl) - bytes.data()) + 1 : bytes.size();
        // Keeps the scan cheap: lines whose first nonblank character is not '[' are never
        // classified here.
        if (mayBeHeader(bytes, pos)) {
            const Line line = lineAt(bytes, pos);
            if (line.kind == Line::Kind::Section) {
                headers_.push_back(pos);
                headerHashes_.push_back(nameHash(line.name));
            }
        }
        pos = next;
    }
}

// Expects a trimmed ISO-8859-1 name. A header "[]" is indexed but cannot be found, because an
// empty name ends the search at once.
std::optional<IniFile::SectionRef> IniFile::findSection(std::string_view name) const {
    if (name.empty()) return std::nullopt;
    std::string lower(name);
    for (char &c : lower)
        c = asciiLower(c);
    // The cache covers only headers of the file and remembers misses too. That stays valid because
    // headers_ does not change after construction; appended sections are searched afresh below, so
    // one added after a cached miss is still found.
    auto cached = foundHeaders_.find(lower);
    if (cached == foundHeaders_.end()) {
        std::optional<std::size_t> found;
        const std::uint32_t h = nameHash(name);
        // Going in file order and stopping at the first match makes the first of several equal
        // sections win.
        for (std::size_t i = 0; i < headers_.size() && !found; ++i)
            if (headerHashes_[i] == h && equalsIgnoringAsciiCase(lineAt(bytes_, headers_[i]).name, name))
                found = i;
        cached = foundHeaders_.emplace(std::move(lower), found).first;
    }
    if (cached->second) return SectionRef{false, *cached->second};
    for (std::size_t i = 0; i < appended_.size(); ++i)
        if (equalsIgnoringAsciiCase(appended_[i].name, name)) return SectionRef{true, i};
    return std::nullopt;
}

// Fills the cache entry on first use, even from const reads, so one object shared between threads
// needs locking outside. References stay valid as other sections are added, because a std::map
// does not move its elements.
IniFile::SectionKeys &IniFile::keysOf(std::size_t header) const {
    const auto [it, fresh] = sectionKeys_.try_emplace(header);
    SectionKeys &sk = it->second;
    if (!fresh) return sk;
    const std::string_view bytes = bytes_;
    // A section ends at the next header even if that repeats its name, so duplicates are never
    // merged.
    const std::size_t end = header + 1 < headers_.size() ? headers_[header + 1] : bytes.size();
    std::size_t pos = lineAt(bytes, headers_[header]).end;
    while (pos < end) {
        const Line line = lineAt(bytes, pos);
        if (line.kind == Line::Kind::Key) {
            sk.keys.emplace_back(nameHash(line.name), pos);
            sk.lastKey = pos;
        }
        pos = line.end;
    }
    // Sorting by hash and then by position groups equal hashes and keeps them in file order, which
    // findKey relies on to return the first matching key.
    std::sort(sk.keys.begin(), sk.keys.end());
    return sk;
}

const std::vector<IniFile::AddedKey> &IniFile::addedKeys(SectionRef s) const {
    return s.appended ? appended_[s.index].keys : keysOf(s.index).added;
}

IniFile::KeyPlace IniFile::findKey(SectionRef s, std::string_view name) const {
    KeyPlace place;
    if (!s.appended) {
        const SectionKeys &sk = keysOf(s.index);
        const std::uint32_t h = nameHash(name);
        // Position 0 is the smallest possible, so the search lands on the first entry with this
        // hash. The loop then passes over colliding names.
        auto it = std::lower_bound(sk.keys.begin(), sk.keys.end(), std::make_pair(h, std::size_t{0}));
        for (; it != sk.keys.end() && it->first == h; ++it) {
            if (equalsIgnoringAsciiCase(lineAt(bytes_, it->second).name, name)) {
                place.lineBegin = it->second;
                return place;
            }
        }
    }
    const std::vector<AddedKey> &added = addedKeys(s);
    for (std::size_t i = 0; i < added.size(); ++i) {
        if (equalsIgnoringAsciiCase(added[i].name, name)) {
            place.added = i;
            return place;
        }
    }
    return place;
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const auto sectionName = lookupName(section);
    const auto keyName = lookupName(key);
    // An existing but empty key gives an empty string; the default is only for a section or key
    // that is not found.
    const auto s = sectionName && keyName ? findSection(*sectionName) : std::nullopt;
    if (!s) return std::string(defaultValue);
    const KeyPlace k = findKey(*s, *keyName);
    // What a read of the written file would find: the value trimmed and unquoted.
    if (k.added) return latin1ToUtf8(readValue(addedKeys(*s)[*k.added].value));
    if (!k.lineBegin) return std::string(defaultValue);
    // A pending replacement hides the value in the buffer, which still holds the old text.
    if (const auto r = replaced_.find(*k.lineBegin); r != replaced_.end())
        return latin1ToUtf8(readValue(r->second));
    return latin1ToUtf8(unquote(lineAt(bytes_, *k.lineBegin).value));
}

int IniFile::readInteger(std::string_view section, std::string_view key, int defaultValue) const {
    // A sentinel default cannot tell a missing key from one holding the sentinel.
    return parseInteger(readString(section, key, "")).value_or(defaultValue);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool defaultValue) const {
    // The default travels as 1 or 0 through the integer reading, so text such as "yes" gives the
    // default and "2" gives true.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    // The three checks may throw and therefore come before any change to the object.
    const std::string sectionName = checkedSectionName(section);
    const std::string keyName = checkedKeyName(key);
    std::string valueBytes = checkedValue(key, value);
    written_ = true;

    const auto s = findSection(sectionName);
    if (!s) {
        appended_.push_back({sectionName, {{keyName, std::move(valueBytes)}}});
        return;
    }
    const KeyPlace k = findKey(*s, keyName);
    std::vector<AddedKey> &added = s->appended ? appended_[s->index].keys : keysOf(s->index).added;
    // Writing the same key again overwrites its pending value, so the last write wins and no
    // second line appears.
    if (k.lineBegin)
        replaced_[*k.lineBegin] = std::move(valueBytes);
    else if (k.added)
        added[*k.added].value = std::move(valueBytes);
    else
        added.push_back({keyName, std::move(valueBytes)});
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int value) {
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value) {
    writeString(section, key, value ? "1" : "0");
}

std::string IniFile::contents() const {
    // The changes inside the file, in file order: a key line rewritten up to its line end,
    // or new key lines after the last key line (or header) of their section.
    struct Change {
        // Bytes from `at` up to `resume` are left out and `text` takes their place; an insertion
        // has both equal. For "[S]\na=1\n", setting a to 2 and adding b=3 gives a change from 4 to
        // 7 with "a=2" and an insertion at 8 with "b=3\n".
        std::size_t at, resume;
        std::string text;
    };
    std::vector<Change> changes;
    for (const auto &[begin, value] : replaced_) {
        const Line line = lineAt(bytes_, begin);
        changes.push_back({begin, line.contentEnd, std::string(line.name) + "=" + value});
    }
    bool insertedAfterLastLine = false;
    for (const auto &[header, sk] : sectionKeys_) {
        // An entry here may come from a mere read; without added keys it changes nothing.
        if (sk.added.empty()) continue;
        const Line anchor = lineAt(bytes_, sk.lastKey.value_or(headers_[header]));
        // Only the last line of the file can lack a line end. It is completed first, or the new
        // key would run on into that line.
        std::string text = anchor.hasLineEnd() ? "" : eol_;
        for (const AddedKey &k : sk.added)
            text.append(k.name).append("=").append(k.value).append(eol_);
        insertedAfterLastLine = insertedAfterLastLine || anchor.end == bytes_.size();
        changes.push_back({anchor.end, anchor.end, std::move(text)});
    }
    // Replacements and insertions were collected separately, but the copying below moves only
    // forward and needs ascending offsets.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const Change &a, const Change &b) { return a.at < b.at; });

    std::string out;
    out.reserve(bytes_.size() + 4096);
    std::size_t pos = 0;
    for (const Change &c : changes) {
        out.append(bytes_, pos, c.at - pos);
        out += c.text;
        pos = c.resume;
    }
    out.append(bytes_, pos, std::string::npos);

    bool first = true;
    for (const AppendedSection &s : appended_) {
        if (first && !bytes_.empty()) {
            // Separated by a blank line unless the file already ends with one.
            const Line last = lineAt(bytes_, lastLineBegin(bytes_));
            // Inserted keys already end with a line break, so only an untouched or replaced last
            // line may need one. With CRLF, "a=1" followed by a new section gives one break to end
            // the line and a second for the blank line.
            if (!insertedAfterLastLine && !last.hasLineEnd()) out += eol_;
            if (insertedAfterLastLine ||
                !trim(std::string_view(bytes_).substr(last.begin, last.contentEnd - last.begin)).empty())
                out += eol_;
        } else if (!first) {
            out += eol_;
        }
        first = false;
        out.append("[").append(s.name).append("]").append(eol_);
        for (const AddedKey &k : s.keys)
            out.append(k.name).append("=").append(k.value).append(eol_);
    }
    return out;
}

void IniFile::save() const {
    if (!written_) return;
    const std::string failure = msgCannotWrite(absolutePath(path_));
    // Writing now would throw away contents we could not see.
    if (readError_ != 0 && readError_ != ENOENT) throw Error(failure, readFailure());
    try {
        // The pending writes are kept, so a later save() writes the same bytes again plus anything
        // written since, without rereading the file.
        replaceFileContents(path_, contents());
    } catch (const IoError &e) {
        throw Error(failure, e.detail());
    }
}

std::string IniFile::readFailure() const {
    std::string why;
    switch (readError_) {
    case 0:
        return {};
    case EFBIG:
        // The shift turns bytes into MiB: 64 << 20 becomes 64.
        why = msgFileTooLarge(kMaxIniFileBytes >> 20);
        break;
    case EINVAL:
        why = kMsgNotARegularFile;
        break;
    default:
        why = systemErrorWords(readError_);
        break;
    }
    return path_ + ": " + why;
}

// --- IniStore ------------------------------------------------------------------------------

IniStore::IniStore(std::string path) : path_(std::move(path)) {}

bool IniStore::fileExists() const {
    // Asks the file system at each call, unlike IniFile, which remembers what it found when
    // loading.
    return isPresentAndNotAFolder(path_);
}

std::string IniStore::readString(std::string_view section, std::string_view key,
                                 std::string_view defaultValue) const {
    return IniFile(path_).readString(section, key, defaultValue);
}

int IniStore::readInteger(std::string_view section, std::string_view key, int defaultValue) const {
    return IniFile(path_).readInteger(section, key, defaultValue);
}

bool IniStore::readBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return IniFile(path_).readBool(section, key, defaultValue);
}

void IniStore::writeString(std::string_view section, std::string_view key, std::string_view value) {
    IniFile file(path_);
    // A refused write throws here, before save() is reached, so the file is not replaced.
    file.writeString(section, key, value);
    file.save();
}

void IniStore::writeInteger(std::string_view section, std::string_view key, int value) {
    IniFile file(path_);
    file.writeInteger(section, key, value);
    file.save();
}

void IniStore::writeBool(std::string_view section, std::string_view key, bool value) {
    IniFile file(path_);
    file.writeBool(section, key, value);
    file.save();
}

} // namespace kw
