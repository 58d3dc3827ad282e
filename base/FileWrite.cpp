#include "base/FileWrite.h"

#include "base/Errors.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kw {
namespace {

void writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw IoError(errno);
        }
        if (n == 0)
            throw IoError(0);
        done += static_cast<std::size_t>(n);
    }
}

// Follows symbolic links so that the link itself survives and its target is replaced.
std::string resolveLinks(const std::string &path) {
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        std::vector<char> buf(PATH_MAX + 1);
        const ssize_t n = ::readlink(current.c_str(), buf.data(), buf.size() - 1);
        if (n < 0)
            throw IoError(errno);
        std::string target(buf.data(), static_cast<std::size_t>(n));
        if (!target.empty() && target[0] != '/') {
            const auto slash = current.rfind('/');
            if (slash != std::string::npos)
                target = current.substr(0, slash + 1) + target;
        }
        current = target;
    }
    throw IoError(ELOOP);
}

std::string folderOf(const std::string &path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool writeProtected(const struct stat &st) { return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0; }

} // namespace

FileReplacement::FileReplacement(const std::string &requested) {
    if (requested.empty())
        throw IoError(EINVAL);
    target_ = resolveLinks(requested);
    if (target_.back() == '/')
        throw IoError(EISDIR);

    struct stat target {};
    const bool exists = ::stat(target_.c_str(), &target) == 0;
    if (!exists && errno != ENOENT)
        throw IoError(errno);

    if (exists && !S_ISREG(target.st_mode)) {
        if (S_ISDIR(target.st_mode))
            throw IoError(EISDIR);
        fd_ = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd_ < 0)
            throw IoError(errno);
        return;
    }
    if (exists && writeProtected(target))
        throw IoError(EACCES);

    const std::string folder = folderOf(target_);
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0)
        throw IoError(errno);
    if (!S_ISDIR(dir.st_mode))
        throw IoError(ENOTDIR);
    if (writeProtected(dir))
        throw IoError(EACCES);

    const auto slash = target_.rfind('/');
    const std::string name = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    const std::string prefix = folder == "/" ? std::string("/") : folder + "/";
    std::string tmpl = name.size() > NAME_MAX - 8 ? prefix + ".knotenwerk.XXXXXX" : prefix + "." + name + ".XXXXXX";
    std::vector<char> tmpName(tmpl.begin(), tmpl.end());
    tmpName.push_back('\0');
    fd_ = ::mkostemp(tmpName.data(), O_CLOEXEC);
    if (fd_ < 0)
        throw IoError(errno);
    tmpPath_ = tmpName.data();

    mode_t mode;
    if (exists) {
        mode = target.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd_, mode) != 0) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        ::unlink(tmpPath_.c_str());
        throw IoError(err);
    }
}

FileReplacement::~FileReplacement() {
    if (fd_ >= 0)
        ::close(fd_);
    if (!tmpPath_.empty())
        ::unlink(tmpPath_.c_str());
}

void FileReplacement::write(std::string_view bytes) { writeAll(fd_, bytes); }

void FileReplacement::commit() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        throw IoError(errno);
    if (tmpPath_.empty())
        return;
    if (::rename(tmpPath_.c_str(), target_.c_str()) != 0)
        throw IoError(errno);
    tmpPath_.clear();
}

void replaceFileContents(const std::string &path, std::string_view bytes) {
    FileReplacement file(path);
    file.write(bytes);
    file.commit();
}

} // namespace kw
