// File names inside the program are UTF-8 text. These turn them into the file system's own
// names and back: unchanged bytes on Linux, UTF-16 on Windows, so that a folder
// "Kreuzungen Süd" and a file "Straße.i3d" reach the file system as the same characters.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

// The platform's folder separator in the paths the program forms itself.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// A byte that does not start valid UTF-8 stands for the ISO-8859-1 character of its value.
std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string utf8FromPath(const std::filesystem::path &path);

// `name` inside `folder`, joined with the platform's separator.
std::string joinPath(std::string_view folder, std::string_view name);

// The last component of a path, as "Straße.i3d" of "C:\Kreuzungen Süd\Straße.i3d".
std::string fileNameOf(std::string_view path);

// The place a name stands for, as a UTF-8 text that is the same for every name of it: made
// absolute, its links resolved as far as they exist, and on Windows in lower case (the file
// system ignores letter case there). It still names the place.
std::string placeOf(std::string_view name);

// The places of the folders `names` stand for, each once, in an order that is the same for
// every process (a set of locks taken in that order never waits in a circle). Names all
// written alike give that name alone, as it is written.
std::vector<std::string> distinctPlaces(const std::vector<std::string> &names);

// Whether two names stand for one file: the same place, or two names of one existing file
// (a hard link).
bool namesOneFile(std::string_view a, std::string_view b);

#ifdef _WIN32
// For the Windows API: UTF-8 and UTF-16, the same characters.
std::wstring wideFromUtf8(std::string_view utf8);
std::string utf8FromWide(std::wstring_view wide);
#endif

} // namespace kw
