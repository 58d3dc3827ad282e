/*
 * Reads a regular file whole into a string, up to a size limit, and returns 0 or an errno value.
 * Kind and size are checked on the open descriptor, so they belong to the very file being read.
 */
#include "base/FileRead.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kw {
namespace {

// Closes the descriptor on every way out.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// The caller passes `out` empty and it never outgrows maxBytes, so the subtraction below cannot
// wrap.
int readAll(int fd, std::string &out, std::size_t maxBytes) {
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            // A signal interrupted the read before any data came.
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return 0;
        // A file may grow while it is read; the limit holds for what is read.
        if (static_cast<std::size_t>(n) > maxBytes - out.size()) return EFBIG;
        out.append(buf, static_cast<std::size_t>(n));
    }
}

} // namespace

int readWholeFile(const std::string &path, std::string &out, std::size_t maxBytes) {
    out.clear();
    // O_NONBLOCK keeps open from waiting on a pipe without a writer, which the S_ISREG test then
    // turns away.
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (file.fd < 0) return errno;
    struct stat st {};
    if (::fstat(file.fd, &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return EINVAL;
    if (st.st_size > 0 && static_cast<unsigned long long>(st.st_size) > maxBytes) return EFBIG;
    out.reserve(static_cast<std::size_t>(st.st_size));
    if (const int err = readAll(file.fd, out, maxBytes); err != 0) {
        out.clear();
        return err;
    }
    return 0;
}

// stat follows symbolic links, so a dangling one counts as absent.
bool isPresentAndNotAFolder(const std::string &path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

} // namespace kw
