#include "base/FileWrite.h"

#include "base/Errors.h"
#include "base/Paths.h"
#include "base/TemporaryNames.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <pthread.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace kw {
namespace {

constexpr long kProcSuperMagic = 0x9fa0;
const int kCleanupSignals[] = {SIGTERM, SIGHUP, SIGINT};

// --- temporary files the signal handlers remove --------------------------------------------

// A fixed table that a signal handler may read: a slot is free (0), being filled (1), holds a
// path (2) or has been taken by a handler (3). A replacement beyond the table's size is not
// listed; its file is then left to the next run's clean-up.
struct TemporarySlot {
    std::atomic<int> state{0};
    char path[PATH_MAX];
};
TemporarySlot g_temporaries[16];

int listTemporary(const std::string &path) {
    if (path.size() >= PATH_MAX) return -1;
    for (int i = 0; i < 16; ++i) {
        int expected = 0;
        if (g_temporaries[i].state.compare_exchange_strong(expected, 1)) {
            std::memcpy(g_temporaries[i].path, path.c_str(), path.size() + 1);
            g_temporaries[i].state.store(2);
            return i;
        }
    }
    return -1;
}

void unlistTemporary(int slot) {
    if (slot < 0) return;
    int expected = 2;
    g_temporaries[slot].state.compare_exchange_strong(expected, 0);
}

extern "C" void removeTemporariesAndDie(int sig) {
    const int savedErrno = errno;
    for (TemporarySlot &slot : g_temporaries) {
        int expected = 2;
        if (slot.state.compare_exchange_strong(expected, 3)) ::unlink(slot.path);
    }
    errno = savedErrno;
    // The handler was installed with SA_RESETHAND: this ends the process by the signal.
    ::raise(sig);
}

// Holds the clean-up signals back while a temporary file changes its name or goes away, so
// that a handler never removes a name that already stands for something else.
class CleanupSignalsHeld {
  public:
    CleanupSignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kCleanupSignals)
            sigaddset(&set, sig);
        ::pthread_sigmask(SIG_BLOCK, &set, &old_);
    }
    ~CleanupSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

  private:
    sigset_t old_;
};

// --- paths -------------------------------------------------------------------------------------

std::string folderOf(const std::string &path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string nameOf(const std::string &path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool onProcFileSystem(const std::string &folder) {
    struct statfs fs {};
    return ::statfs(folder.c_str(), &fs) == 0 && static_cast<long>(fs.f_type) == kProcSuperMagic;
}

// The descriptor number when `link` (a link in /proc) is one of this process's own open
// descriptors, else -1.
int ownDescriptorOf(const std::string &link) {
    char *real = ::realpath(folderOf(link).c_str(), nullptr);
    if (real == nullptr) return -1;
    const std::string folder = real;
    std::free(real);
    const std::string self = "/proc/" + std::to_string(::getpid());
    const bool ours = folder == self + "/fd" || (folder.rfind(self + "/task/", 0) == 0 && folder.size() > 3 &&
                                                 folder.compare(folder.size() - 3, 3, "/fd") == 0);
    const std::string name = nameOf(link);
    if (!ours || name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    return std::atoi(name.c_str());
}

struct Target {
    enum class Kind { Replace, Direct, OwnDescriptor } kind = Kind::Replace;
    std::string path;
    int descriptor = -1;
    bool exists = false; // for Replace: a regular file is there, described by st
    struct stat st {};
    // What the last look at the name, one that does not follow a link, found: st filled, or
    // the error.
    int looked = -1;
};

// Follows symbolic links so that the link itself survives and its target is replaced. A link
// in /proc stands for an open file, not for a name in a folder: it is written as it is.
Target resolveTarget(const std::string &requested) {
    std::string current = requested;
    for (int hops = 0; hops < 40; ++hops) {
        Target found{Target::Kind::Replace, current};
        found.looked = ::lstat(current.c_str(), &found.st) == 0 ? 0 : errno;
        if (found.looked != 0 || !S_ISLNK(found.st.st_mode)) return found;
        if (onProcFileSystem(folderOf(current))) {
            const int fd = ownDescriptorOf(current);
            return {fd >= 0 ? Target::Kind::OwnDescriptor : Target::Kind::Direct, current, fd};
        }
        std::vector<char> buf(PATH_MAX + 1);
        const ssize_t n = ::readlink(current.c_str(), buf.data(), buf.size() - 1);
        if (n < 0) throw IoError(errno);
        std::string target(buf.data(), static_cast<std::size_t>(n));
        if (!target.empty() && target[0] != '/') {
            const auto slash = current.rfind('/');
            if (slash != std::string::npos) target = current.substr(0, slash + 1) + target;
        }
        current = target;
    }
    throw IoError(ELOOP);
}

// What a resolved name to be replaced stands for: nothing yet or a regular file (replaced),
// a folder (refused), anything else (written directly).
Target inspectTarget(Target target) {
    if (target.kind != Target::Kind::Replace) return target;
    if (target.path.back() == '/') throw IoError(EISDIR);
    // A name that is no link was looked at as it is.
    const int err = target.looked >= 0 ? target.looked : ::stat(target.path.c_str(), &target.st) == 0 ? 0 : errno;
    target.exists = err == 0;
    if (!target.exists && err != ENOENT) throw IoError(err);
    if (target.exists && S_ISDIR(target.st.st_mode)) throw IoError(EISDIR);
    if (target.exists && !S_ISREG(target.st.st_mode)) target.kind = Target::Kind::Direct;
    return target;
}

bool writeProtected(const struct stat &st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

void requireWritableFolder(const std::string &folder) {
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0) throw IoError(errno);
    if (!S_ISDIR(dir.st_mode)) throw IoError(ENOTDIR);
    if (writeProtected(dir)) throw IoError(EACCES);
}

// --- temporary file names ----------------------------------------------------------------------

// Room for the mark after a repeated name within the longest name a folder takes.
constexpr std::size_t kLongestRepeatedName = NAME_MAX - 40;

// A temporary file is abandoned when the process its name names has ended (so a file of a
// living process is never touched, whatever its lock) and nobody holds its lock (so a file
// still in use under a reused process id is not either).
void removeIfAbandoned(int dir, const char *entry, unsigned long pid) {
    if (pid > static_cast<unsigned long>(INT_MAX)) return;
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) return;
    const int fd = ::openat(dir, entry, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return;
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dir, entry, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        ::unlinkat(dir, entry, 0);
    ::close(fd);
}

void removeAbandonedTemporaries(const std::string &folder, const std::string &stem) {
    DIR *dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    while (const dirent *e = ::readdir(dir)) {
        if (const std::optional<unsigned long> pid = temporaryOwner(e->d_name, stem))
            removeIfAbandoned(::dirfd(dir), e->d_name, *pid);
    }
    ::closedir(dir);
}

// Different in every call and process (`pid` is this process's).
std::string randomSuffix(unsigned long pid) {
    static std::atomic<unsigned long long> counter{0};
    const auto now =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    return temporarySuffix(now ^ (static_cast<unsigned long long>(pid) << 32) ^
                           (++counter * 0x9E3779B97F4A7C15ull));
}

// --- the lock that runs writing sets of files take in turn -------------------------------------

// Held on the lock file in one folder. The file is removed by its holder; a run that locked
// the removed file sees that its name stands for another file now and locks again.
class FolderLock {
  public:
    explicit FolderLock(const std::string &folder)
        : path_((folder == "/" ? std::string() : folder) + "/" + kOutputLockName) {
        for (;;) {
            fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd_ < 0) throwNamed(errno);
            while (::flock(fd_, LOCK_EX) != 0) {
                if (errno != EINTR) {
                    const int err = errno;
                    ::close(fd_);
                    throwNamed(err);
                }
            }
            struct stat held {
            }, named{};
            if (::fstat(fd_, &held) == 0 && ::lstat(path_.c_str(), &named) == 0 &&
                held.st_ino == named.st_ino && held.st_dev == named.st_dev)
                return;
            ::close(fd_);
        }
    }
    ~FolderLock() {
        // An empty file is ours: a file of that name with contents is left alone.
        struct stat held {};
        if (::fstat(fd_, &held) == 0 && S_ISREG(held.st_mode) && held.st_size == 0) ::unlink(path_.c_str());
        ::close(fd_);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

  private:
    [[noreturn]] void throwNamed(int code) const {
        IoError e(code);
        e.nameFile(path_);
        throw e;
    }

    std::string path_;
    int fd_ = -1;
};

void writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoError(errno);
        }
        if (n == 0) throw IoError(0);
        done += static_cast<std::size_t>(n);
    }
}

// Makes a rename in `folder` last through a power loss. Best effort: the rename has happened
// either way, and a folder that cannot be flushed keeps the old file or the new one.
void flushFolder(const std::string &folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

FileReplacement::FileReplacement(const std::string &requested, Durability durability)
    : shownName_(requested), durability_(durability) {
    try {
        prepare(requested);
    } catch (IoError &e) {
        e.nameFile(shownName_);
        throw;
    }
}

void FileReplacement::prepare(const std::string &requested) {
    if (requested.empty()) throw IoError(EINVAL);
    const Target target = inspectTarget(resolveTarget(requested));
    target_ = target.path;
    switch (target.kind) {
    case Target::Kind::OwnDescriptor:
        useOwnDescriptor(target.descriptor);
        return;
    case Target::Kind::Direct:
        openDirectly(target_);
        return;
    case Target::Kind::Replace:
        break;
    }
    if (target.exists && writeProtected(target.st)) throw IoError(EACCES);
    const std::string folder = folderOf(target_);
    requireWritableFolder(folder);
    createTemporary(folder, nameOf(target_));
    keepOwnerAndMode(target.exists, target.st.st_uid, target.st.st_gid, target.st.st_mode & 07777);
}

// No waiting for a reader at the opening; once open, writes wait as they would for any pipe.
void FileReplacement::openDirectly(const std::string &path) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) throw IoError(errno);
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        throw IoError(err);
    }
}

// Writing through a copy of the descriptor shares its position, so that what the process
// writes there before and after stays in order.
void FileReplacement::useOwnDescriptor(int fd) {
    fd_ = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (fd_ < 0) throw IoError(errno);
}

void FileReplacement::createTemporary(const std::string &folder, const std::string &name) {
    const std::string stem = temporaryStem(name, kLongestRepeatedName);
    removeAbandonedTemporaries(folder, stem);
    const std::string prefix = (folder == "/" ? std::string("/") : folder + "/");
    const auto pid = static_cast<unsigned long>(::getpid());
    // Created with mode 0666 so that the system applies the umask (and a folder's default
    // ACL) as to any new file. Another run's clean-up may take a fresh file in the moment
    // before it is locked; then the name no longer stands for this file and a new one is made.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string path = prefix + temporaryName(stem, pid, randomSuffix(pid));
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            throw IoError(errno);
        }
        struct stat held {
        }, named{};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
            ::lstat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            fd_ = fd;
            made_ = {static_cast<unsigned>(held.st_uid), static_cast<unsigned>(held.st_gid),
                     static_cast<unsigned>(held.st_mode & 07777)};
            tmpPath_ = path;
            signalSlot_ = listTemporary(tmpPath_);
            return;
        }
        ::close(fd);
    }
    throw IoError(EEXIST);
}

// Owner and group first: changing them clears the set-user-ID and set-group-ID bits, which
// the mode then brings back. A process that may not give the file away keeps what it may.
// A new file keeps the mode it was created with.
void FileReplacement::keepOwnerAndMode(bool exists, unsigned ownerUid, unsigned ownerGid, unsigned mode) {
    if (!exists) return;
    // What the new file has already is not set again: most files are replaced by their owner,
    // and the mode a run gave them is the mode a new one is made with.
    const bool sameOwner = made_.uid == ownerUid && made_.gid == ownerGid;
    if (!sameOwner && ::fchown(fd_, ownerUid, ownerGid) != 0 &&
        ::fchown(fd_, static_cast<uid_t>(-1), ownerGid) != 0) {
        // Neither owner nor group can be kept: the file becomes the process's like a new one.
    }
    if (sameOwner && made_.mode == mode) return;
    if (::fchmod(fd_, mode) != 0) {
        const int err = errno;
        discardTemporary();
        throw IoError(err);
    }
}

void FileReplacement::discardTemporary() {
    // A file that has its name, or never had a temporary one, leaves nothing to discard.
    if (fd_ < 0 && tmpPath_.empty() && signalSlot_ < 0) return;
    CleanupSignalsHeld held;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tmpPath_.empty()) ::unlink(tmpPath_.c_str());
    tmpPath_.clear();
    unlistTemporary(signalSlot_);
    signalSlot_ = -1;
}

FileReplacement::~FileReplacement() {
    discardTemporary();
}

void FileReplacement::write(std::string_view bytes) {
    try {
        writeAll(fd_, bytes);
    } catch (IoError &e) {
        e.nameFile(shownName_);
        throw;
    }
}

// The file stays open, and so locked, until it has its final name.
void FileReplacement::flushTemporary() {
    if (!tmpPath_.empty() && durability_ == Durability::ToDisk && ::fsync(fd_) != 0) throw IoError(errno);
}

// A target written directly is done when it is closed.
void FileReplacement::putInPlace() {
    if (tmpPath_.empty()) {
        const int fd = fd_;
        fd_ = -1;
        if (fd >= 0 && ::close(fd) != 0) throw IoError(errno);
        return;
    }
    if (::rename(tmpPath_.c_str(), target_.c_str()) != 0) throw IoError(errno);
    tmpPath_.clear();
    unlistTemporary(signalSlot_);
    signalSlot_ = -1;
}

bool FileReplacement::finish() {
    if (fd_ < 0) return false;
    const int fd = fd_;
    fd_ = -1;
    ::close(fd);
    return durability_ == Durability::ToDisk;
}

void FileReplacement::commitTogether(std::span<FileReplacement *const> files) {
    FileReplacement *current = nullptr;
    try {
        for (FileReplacement *f : files) {
            current = f;
            f->flushTemporary();
        }
        current = nullptr;
        // One lock per folder however the outputs name it, taken in an order every run shares.
        std::vector<std::string> folders;
        for (const FileReplacement *f : files)
            if (!f->tmpPath_.empty()) folders.push_back(folderOf(f->target_));
        std::vector<std::unique_ptr<FolderLock>> locks;
        if (files.size() > 1)
            for (const std::string &place : distinctPlaces(folders))
                locks.push_back(std::make_unique<FolderLock>(place));
        {
            CleanupSignalsHeld held;
            for (FileReplacement *f : files) {
                current = f;
                f->putInPlace();
            }
        }
        current = nullptr;
    } catch (IoError &e) {
        if (current != nullptr) e.nameFile(current->shownName_);
        throw;
    }
    // A folder's renames last once it is flushed after the last of them: once for each folder.
    std::vector<std::string> toFlush;
    for (FileReplacement *f : files)
        if (f->finish()) {
            std::string folder = folderOf(f->target_);
            if (std::find(toFlush.begin(), toFlush.end(), folder) == toFlush.end())
                toFlush.push_back(std::move(folder));
        }
    for (const std::string &folder : toFlush)
        flushFolder(folder);
}

void replaceFileContents(const std::string &path, std::string_view bytes, Durability durability) {
    FileReplacement file(path, durability);
    file.write(bytes);
    file.commit();
}

void writeStandardOutput(std::string_view bytes) {
    writeAll(STDOUT_FILENO, bytes);
}

void prepareProcessForFileReplacement() {
    std::signal(SIGPIPE, SIG_IGN);
    for (int sig : kCleanupSignals) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction act {};
        act.sa_handler = removeTemporariesAndDie;
        sigemptyset(&act.sa_mask);
        act.sa_flags = SA_RESETHAND;
        ::sigaction(sig, &act, nullptr);
    }
}

} // namespace kw
