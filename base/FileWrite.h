// Replacing a file's contents without ever leaving a half-written file behind.
#pragma once

#include <string>
#include <string_view>

namespace kw {

// A replacement of one file's contents, in three steps: the constructor prepares the
// target (and fails as opening it would), write() adds bytes, commit() puts them in place.
// - A regular file (or a missing one) is replaced atomically: the bytes go to a temporary
//   file beside it, which is renamed over the target only by commit(); an existing file
//   keeps its permissions; a symbolic link keeps pointing at its target, which is the file
//   replaced.
// - An existing target that is not a regular file (a device, a pipe) is written directly.
// - A target or folder without any write permission bit counts as write-protected, also
//   for the superuser, like a read-only file on other systems.
// Every failure throws IoError with the system's error number (0 for a short write).
// Destroying an uncommitted replacement removes the temporary file; the target is unchanged.
class FileReplacement {
  public:
    explicit FileReplacement(const std::string &path);
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    void write(std::string_view bytes);
    void commit();

  private:
    std::string target_;
    std::string tmpPath_; // empty when the target is written directly
    int fd_ = -1;
};

// The whole replacement in one call.
void replaceFileContents(const std::string &path, std::string_view bytes);

} // namespace kw
