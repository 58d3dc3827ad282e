// Safe file replacement on Windows: the same contract as on POSIX systems (FileWrite.h).
// The bytes go to a temporary file beside the target, opened in binary (no text mode ever
// touches them), flushed to disk, then put in place with ReplaceFileW, which keeps the
// replaced file's attributes and security, or MoveFileExW for a new file. A read-only
// target, a folder, and a file another program holds open without allowing deletion (the
// GIANTS Editor keeps its files open) are refused with the access-denied message, before
// anything is written, and the older file stays as it was.
#include "base/FileWrite.h"

#include "base/Errors.h"
#include "base/Paths.h"

#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace kw {
namespace {

[[noreturn]] void throwLastError() {
    throw windowsIoError(GetLastError());
}

HANDLE handleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

std::wstring folderOf(const std::wstring &path) {
    const auto slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos) return L".";
    if (slash == 0 || (slash == 2 && path[1] == L':')) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

// Fails as writing to the existing target would: a read-only file, a folder, a file held
// open by a program that does not let others delete or rename it.
void checkReplaceable(const std::wstring &target, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        throw windowsIoError(ERROR_ACCESS_DENIED);
    const HANDLE probe = CreateFileW(target.c_str(), DELETE | GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) throwLastError();
    CloseHandle(probe);
}

} // namespace

FileReplacement::FileReplacement(const std::string &requested) {
    if (requested.empty()) throw IoError(EINVAL);
    target_ = requested;
    const std::wstring target = wideFromUtf8(requested);
    if (target.back() == L'\\' || target.back() == L'/') throw windowsIoError(ERROR_ACCESS_DENIED);

    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        checkReplaceable(target, attributes);
    } else if (const DWORD err = GetLastError(); err != ERROR_FILE_NOT_FOUND) {
        throw windowsIoError(err);
    }

    const std::wstring folder = folderOf(target);
    const DWORD folderAttributes = GetFileAttributesW(folder.c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES) throwLastError();
    if ((folderAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) throw IoError(ENOTDIR);

    const std::wstring name = target.substr(
        target.find_last_of(L"\\/") == std::wstring::npos ? 0 : target.find_last_of(L"\\/") + 1);
    const std::wstring prefix = folder.back() == L'\\' || folder.back() == L'/' ? folder : folder + L'\\';
    const std::wstring stem = prefix + (name.size() > 200 ? std::wstring(L".knotenwerk") : L"." + name);
    HANDLE h = INVALID_HANDLE_VALUE;
    std::wstring tmp;
    unsigned long long seed =
        GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 20);
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        wchar_t suffix[16];
        swprintf(suffix, 16, L".%06llx", (seed >> 40) & 0xFFFFFF);
        tmp = stem + suffix;
        h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            throwLastError();
    }
    if (h == INVALID_HANDLE_VALUE) throwLastError();
    fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_WRONLY);
    if (fd_ < 0) {
        CloseHandle(h);
        DeleteFileW(tmp.c_str());
        throw IoError(EMFILE);
    }
    tmpPath_ = utf8FromWide(tmp);
}

FileReplacement::~FileReplacement() {
    if (fd_ >= 0) _close(fd_);
    if (!tmpPath_.empty()) DeleteFileW(wideFromUtf8(tmpPath_).c_str());
}

void FileReplacement::write(std::string_view bytes) {
    const HANDLE h = handleOf(fd_);
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) throwLastError();
        if (written == 0) throw IoError(0);
        bytes.remove_prefix(written);
    }
}

void FileReplacement::commit() {
    const int fd = fd_;
    fd_ = -1;
    const BOOL flushed = FlushFileBuffers(handleOf(fd));
    const DWORD flushError = GetLastError();
    if (_close(fd) != 0 || !flushed) throw windowsIoError(flushed ? ERROR_WRITE_FAULT : flushError);
    const std::wstring tmp = wideFromUtf8(tmpPath_);
    const std::wstring target = wideFromUtf8(target_);
    if (const DWORD attributes = GetFileAttributesW(target.c_str()); attributes != INVALID_FILE_ATTRIBUTES) {
        if (!ReplaceFileW(target.c_str(), tmp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                          nullptr)) {
            const DWORD err = GetLastError();
            // The replaced file could not be removed: another program holds it.
            throw windowsIoError(err == ERROR_UNABLE_TO_REMOVE_REPLACED ? ERROR_ACCESS_DENIED : err);
        }
        // Windows' ReplaceFileW keeps them; not every implementation of it does (Wine's).
        constexpr DWORD kept =
            FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if ((GetFileAttributesW(target.c_str()) & kept) != (attributes & kept))
            SetFileAttributesW(target.c_str(), (attributes & kept) != 0 ? attributes & kept : FILE_ATTRIBUTE_NORMAL);
    } else if (!MoveFileExW(tmp.c_str(), target.c_str(),
                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throwLastError();
    }
    tmpPath_.clear();
}

void replaceFileContents(const std::string &path, std::string_view bytes) {
    FileReplacement file(path);
    file.write(bytes);
    file.commit();
}

} // namespace kw
