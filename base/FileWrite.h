// Replacing a file's contents without ever leaving a half-written file behind.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace kw {

// Whether a replacement waits until its bytes are on the disk before it puts them in place.
// Unflushed is for measuring what the flush costs and for files nobody needs after a power
// loss; the program itself always flushes.
enum class Durability { ToDisk, Unflushed };

// A replacement of one file's contents, in three steps: the constructor prepares the
// target (and fails as opening it would), write() adds bytes, commit() puts them in place.
// - A regular file (or a missing one) is replaced atomically: the bytes go to a temporary
//   file beside it, flushed to the disk, which commit() renames over the target and then
//   flushes the folder, so that after a power loss the old or the new file is there. The new
//   file keeps the old one's owner and group where the process may set them, and its mode.
//   A symbolic link keeps pointing at its target, which is the file replaced. A file with
//   several hard links is replaced like any other: the other names keep the old contents.
// - An existing target that is not a regular file (a device, a FIFO, a socket) is written
//   directly, and so is every name that /proc hands out for an open file (/dev/stdout,
//   /proc/self/fd/N and links to them): one of this process's own descriptors is written
//   through that descriptor, at its position. Nothing waits at the opening: a FIFO without a
//   reader fails with ENXIO; once a reader is there, writes wait for it as usual.
// - A target or folder without any write permission bit counts as write-protected, also
//   for the superuser, like a read-only file on other systems.
// - Temporary files carry the program's mark and the process id (base/TemporaryNames.h) and
//   are locked while in use; preparing a replacement removes such files in the target's
//   folder whose process has ended and that nobody holds. Files of the user are never taken
//   for temporary ones.
// Every failure throws IoError with the system's error number (0 for a short write), naming
// the file as it was asked for in its second line.
// Destroying an uncommitted replacement removes the temporary file; the target is unchanged.
class FileReplacement {
  public:
    explicit FileReplacement(const std::string &path, Durability durability = Durability::ToDisk);
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    void write(std::string_view bytes);
    void commit() {
        FileReplacement *const self = this;
        commitTogether(std::span<FileReplacement *const>(&self, 1));
    }

    // Puts a set of replacements in place together, in the order given (a file before the
    // files that refer to it): every temporary file is flushed first, then they are renamed
    // back to back, with the clean-up signals held, so that a failure or a signal before the
    // renames leaves every older file and none is ever renamed without the others. Runs that
    // replace files in the same folders at the same time take turns for their renames (a lock
    // file beside the outputs, removed again), so that a set never mixes two runs.
    static void commitTogether(std::span<FileReplacement *const> files);

  private:
    void prepare(const std::string &requested);
    void openDirectly(const std::string &path);
    void useOwnDescriptor(int fd);
    void createTemporary(const std::string &folder, const std::string &name);
    void keepOwnerAndMode(bool exists, unsigned ownerUid, unsigned ownerGid, unsigned mode);
    void discardTemporary();
    void flushTemporary();
    void putInPlace();
    // Closes the file once it has its name; true where its folder is to be flushed.
    bool finish();

    std::string shownName_; // the name as asked for, which errors name
    std::string target_;
    std::string tmpPath_; // empty when the target is written directly
    int fd_ = -1;
    int signalSlot_ = -1; // where the signal handlers find tmpPath_
    Durability durability_;
    // The temporary file's owner, group and mode as it was made (POSIX).
    struct Made {
        unsigned uid = 0, gid = 0, mode = 0;
    } made_;
};

// The whole replacement in one call.
void replaceFileContents(const std::string &path, std::string_view bytes,
                         Durability durability = Durability::ToDisk);

// Writes all of `bytes` to the process's standard output, waiting while a pipe is full;
// throws IoError with the system's error number when they cannot all be written.
void writeStandardOutput(std::string_view bytes);

// For a program's main(), once: a write to a pipe whose reader has gone fails with EPIPE
// instead of ending the process (SIGPIPE is ignored), and SIGTERM, SIGHUP and SIGINT first
// remove the temporary files of replacements in progress and then end the process as they
// would have. A signal the process was started ignoring (nohup) stays ignored.
void prepareProcessForFileReplacement();

} // namespace kw
