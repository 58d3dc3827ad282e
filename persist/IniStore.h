// Settings in an INI file, read and written the way the Windows private-profile functions do
// it, so that files edited by hand or by the original Windows tool keep working.
//
// - Every read opens the file anew; a missing or unreadable file, section or key yields the
//   caller's default. Section and key names match regardless of ASCII case and are trimmed of
//   blanks and tabs; the first matching section wins (duplicates are not merged), and within
//   it the first matching key. Keys before the first section header belong to no section.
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
// - Each write replaces the whole file atomically; on failure it throws Error
//   "In <absolute path> kann nicht geschrieben werden" and the file is unchanged.
// - Values are written verbatim: surrounding blanks or quotes in a value do not survive a
//   round trip, exactly as with the Windows functions.
#pragma once

#include <string>
#include <string_view>

namespace kw {

class IniStore {
  public:
    explicit IniStore(std::string path);

    const std::string &path() const { return path_; }
    bool fileExists() const;

    std::string readString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    // A decimal integer with optional sign that fits in int; anything else counts as absent.
    int readInteger(std::string_view section, std::string_view key, int defaultValue) const;
    // Any integer other than 0 is true.
    bool readBool(std::string_view section, std::string_view key, bool defaultValue) const;

    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInteger(std::string_view section, std::string_view key, int value);
    // Written as 1 or 0.
    void writeBool(std::string_view section, std::string_view key, bool value);

  private:
    std::string path_;
};

} // namespace kw
