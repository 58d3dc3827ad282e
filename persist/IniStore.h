// Settings in an INI file, read and written the way the Windows private-profile functions do
// it, so that files edited by hand or by the original Windows tool keep working.
//
// - A missing or unreadable file, section or key yields the caller's default. Section and
//   key names match regardless of ASCII case and are trimmed of blanks and tabs; the first matching section
//   wins (duplicates are not merged), and within it the first matching key. Keys before the first section
//   header belong to no section.
// - A line is a section header when it starts (after blanks) with '[' and holds a ']'; the
//   name is what lies between them, trimmed. A key line holds '=' and does not start with ';';
//   key and value are split at the first '=', both trimmed, and a value enclosed in a matching
//   pair of " or ' loses them. All other lines are ignored. Lines end in LF or CRLF.
// - The file is ISO-8859-1, strings here are UTF-8. A write whose section, key or value has a
//   character outside ISO-8859-1, or whose names/value would break the line structure, throws
//   Error and leaves the file untouched. Empty section or key names are rejected on writing
//   and never found on reading.
// - A write changes only the key's own line (rewritten as key=value with the key spelling
//   found in the file, keeping its line end), or inserts one line after the last key line of
//   the section (after its header if it has none), or appends a new section at the end,
//   separated by a blank line unless the file already ends with one. All other bytes stay as
//   they were. New lines end in CRLF, except in a file whose line breaks are all bare LF.
// - Writing replaces the whole file atomically; on failure it throws Error
//   "In <absolute path> kann nicht geschrieben werden" and the file is unchanged.
// - Only regular files of up to kMaxIniFileBytes are read; anything else counts as unreadable
//   and is never written over. A file with a byte order mark (UTF-8, UTF-16) is read as its
//   text in ISO-8859-1 (base/Text.h) and, once saved, is an ISO-8859-1 file without mark.
// - Values are written verbatim: surrounding blanks or quotes in a value do not survive a
//   round trip, exactly as with the Windows functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kw {

// Far beyond any settings or parameter file; a larger file is taken for something else.
inline constexpr std::size_t kMaxIniFileBytes = std::size_t{64} << 20;

// One INI file read once: every read is answered from that reading, writes are collected
// in memory, and save() replaces the file once with exactly the bytes that the same writes
// made one by one (each replacing the file) would have left. Reads after a write see it.
// The file is split into lines once; the key lines of a section are looked at when a key of
// that section is first asked for, so a load costs about one pass over the file.
class IniFile {
  public:
    explicit IniFile(std::string path);

    const std::string &path() const { return path_; }
    // Something other than a folder was there when the file was read.
    bool fileExists() const { return exists_; }
    // The file was read (a missing file was not).
    bool wasRead() const { return readError_ == 0; }
    // The file and why it was not read, for the second line of a message; empty when it was.
    std::string readFailure() const;

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    // A decimal integer with optional sign that fits in int; anything else counts as absent.
    int readInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // Any integer other than 0 is true.
    bool readBool(std::string_view section, std::string_view key, bool defaultValue) const;

    // Checks and records a write; a refused write throws Error and records nothing.
    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);
    // Written as 1 or 0.
    void writeBool(std::string_view section, std::string_view key, bool value);

    // Replaces the file with everything written so far; nothing written, nothing done. A file
    // that was there but could not be read is never written over.
    void save() const;
    // The bytes save() writes.
    std::string contents() const;

  private:
    struct AddedKey {
        std::string name, value; // ISO-8859-1
    };
    // What is known of a section of the file once a key of it was asked for or written:
    // (name hash, line begin) of every key line, sorted; the last key line; keys added.
    struct SectionKeys {
        std::vector<std::pair<std::uint32_t, std::size_t>> keys;
        std::optional<std::size_t> lastKey;
        std::vector<AddedKey> added;
    };
    struct AppendedSection {
        std::string name;
        std::vector<AddedKey> keys;
    };
    // A section of the file (by the number of its header) or one appended here.
    struct SectionRef {
        bool appended = false;
        std::size_t index = 0;
    };
    struct KeyPlace {
        std::optional<std::size_t> lineBegin; // a key line of the file
        std::optional<std::size_t> added;     // else an added key
    };

    std::optional<SectionRef> findSection(std::string_view name) const;
    SectionKeys &keysOf(std::size_t header) const;
    KeyPlace findKey(SectionRef s, std::string_view name) const;
    const std::vector<AddedKey> &addedKeys(SectionRef s) const;

    std::string path_;
    std::string bytes_;
    int readError_ = 0;
    bool exists_ = false;
    bool written_ = false;
    std::string eol_;
    // Every section header line of the file: where it begins and the hash of its name.
    std::vector<std::size_t> headers_;
    std::vector<std::uint32_t> headerHashes_;
    mutable std::map<std::size_t, SectionKeys> sectionKeys_;                 // by header number
    mutable std::map<std::string, std::optional<std::size_t>> foundHeaders_; // lower-case name
    std::vector<AppendedSection> appended_;
    std::map<std::size_t, std::string> replaced_; // key line begin -> new value
};

// The same rules one call at a time, like the Windows functions: every read reads the file
// anew and every write replaces it. For more than a key or two, use IniFile.
class IniStore {
  public:
    explicit IniStore(std::string path);

    const std::string &path() const { return path_; }
    bool fileExists() const;

    std::string readString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    int readInteger(std::string_view section, std::string_view key, int defaultValue) const;
    bool readBool(std::string_view section, std::string_view key, bool defaultValue) const;

    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);
    void writeBool(std::string_view section, std::string_view key, bool value);

  private:
    std::string path_;
};

} // namespace kw
