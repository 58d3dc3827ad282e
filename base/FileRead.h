// Reading whole files and asking what a name stands for, without ever blocking on a pipe,
// a terminal or a device behind the name.
#pragma once

#include <cstddef>
#include <string>

namespace kw {

// Reads the whole regular file at `path` into `out`. The file is opened without waiting, so
// a FIFO without a writer never blocks; only regular files are read. Returns 0, or:
// ENOENT / ENOTDIR when nothing is there, EISDIR for a folder, EINVAL for anything else that
// is not a regular file (a pipe, a device, a socket), EFBIG when the file holds more than
// `maxBytes`, or the system's error number of a failed open or read. `out` is cleared first
// and holds the bytes only when 0 is returned. Running out of memory throws std::bad_alloc.
int readWholeFile(const std::string &path, std::string &out, std::size_t maxBytes);

// True when something other than a folder is there (a file, also one that cannot be read).
bool isPresentAndNotAFolder(const std::string &path);

} // namespace kw
