// Whole-file reads on Windows: the same contract as on POSIX systems (FileRead.h). The file is
// opened with CreateFileW and read with ReadFile, so bytes arrive as they are on the disk (no
// text mode ends a read at Ctrl-Z or changes line ends). Only disk files are read: a console,
// a pipe or a device (CON, NUL, \\.\pipe\...) is refused before the first read, so nothing
// waits for a writer.
#include "base/FileRead.h"

#include "base/Errors.h"
#include "base/Paths.h"

#include <cerrno>
#include <windows.h>

namespace kw {
namespace {

// Closes the handle on every way out.
struct Handle {
    HANDLE h;
    ~Handle() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

// The error number of the same meaning as a Windows error code (ENOENT for a missing file or
// folder, EACCES for access denied and a file another program holds locked, ...).
int errorNumberOf(DWORD winCode) {
    return windowsIoError(winCode).code();
}

} // namespace

int readWholeFile(const std::string &path, std::string &out, std::size_t maxBytes) {
    out.clear();
    if (path.empty()) return ENOENT;
    const std::wstring name = wideFromUtf8(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
    // Others may read and write the file meanwhile, as a POSIX read allows; the limit holds for
    // what is read.
    const Handle file{CreateFileW(name.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        // A folder opened without backup semantics reports access denied.
        const DWORD now = GetFileAttributesW(name.c_str());
        if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
        return errorNumberOf(err);
    }
    if (GetFileType(file.h) != FILE_TYPE_DISK) return EINVAL;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.h, &info)) return errorNumberOf(GetLastError());
    if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return EISDIR;
    const unsigned long long size =
        (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > maxBytes) return EFBIG;
    out.reserve(static_cast<std::size_t>(size));
    char buf[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file.h, buf, sizeof buf, &n, nullptr)) {
            const DWORD err = GetLastError();
            out.clear();
            return errorNumberOf(err);
        }
        if (n == 0) return 0;
        if (n > maxBytes - out.size()) {
            out.clear();
            return EFBIG;
        }
        out.append(buf, n);
    }
}

bool isPresentAndNotAFolder(const std::string &path) {
    if (path.empty()) return false;
    const DWORD attributes = GetFileAttributesW(wideFromUtf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace kw
