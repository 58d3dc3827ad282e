// Safe file replacement on Windows: the same contract as on POSIX systems (FileWrite.h).
// The bytes go to a temporary file beside the target, written through its handle (no text
// mode ever touches them), flushed to disk, then renamed over the target through the handle
// that wrote it, which keeps it open until it has its final name. A read-only target, a folder, and a file
// another program holds open without allowing deletion (the GIANTS Editor keeps its files open) are refused
// with the access-denied message, before anything is written, and the older file stays as it was. So the
// temporary file is held open from its creation until it has the target's name: a temporary file that can be
// opened without sharing anything is one whose process has died, and preparing a replacement removes those.
// Closing the console window, Ctrl-C, Ctrl-Break, logging off and shutting down first remove the temporary
// files of replacements in progress (prepareProcessForFileReplacement); a process ended from outside
// (TerminateProcess, the task manager) leaves its file to that clean-up. Windows has no SIGPIPE: a write to a
// pipe whose reader has gone fails with an error code, which becomes the same error number as on POSIX
// systems (EPIPE).
#include "base/FileWrite.h"

#include "base/Errors.h"
#include "base/Paths.h"
#include "base/TemporaryNames.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <io.h>
#include <memory>
#include <mutex>
#include <vector>
#include <windows.h>

namespace kw {
namespace {

// --- temporary files the console control handler removes -----------------------------------

// The handler runs on a thread of its own, so a mutex guards the table. The table is never
// destroyed: the handler may run while the process ends. A replacement beyond the table's
// size is not listed; its file is then left to the next run's clean-up.
struct TemporaryTable {
    std::recursive_mutex mutex;
    std::wstring paths[16];
};

TemporaryTable &temporaries() {
    static TemporaryTable *table = new TemporaryTable;
    return *table;
}

int listTemporary(const std::wstring &path) {
    TemporaryTable &t = temporaries();
    const std::lock_guard<std::recursive_mutex> lock(t.mutex);
    for (int i = 0; i < 16; ++i) {
        if (t.paths[i].empty()) {
            t.paths[i] = path;
            return i;
        }
    }
    return -1;
}

void unlistTemporary(int slot) {
    if (slot < 0) return;
    TemporaryTable &t = temporaries();
    const std::lock_guard<std::recursive_mutex> lock(t.mutex);
    t.paths[slot].clear();
}

// The file is open in this process with deletion shared: DeleteFileW marks it, and it goes
// when the process ends and its handle is closed. The mutex stays held, so that no
// replacement renames its file in the moment before the process ends. FALSE: the next
// handler (in the end the system's, which ends the process) runs as it would have.
BOOL WINAPI removeTemporariesOnClose(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        temporaries().mutex.lock();
        for (const std::wstring &path : temporaries().paths) {
            if (!path.empty()) DeleteFileW(path.c_str());
        }
        return FALSE;
    default:
        return FALSE;
    }
}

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

// --- temporary file names ----------------------------------------------------------------------

constexpr std::size_t kLongestRepeatedName = 200;

// Opening for deletion without sharing anything succeeds only when no other handle is open on
// the file: a living replacement holds its temporary file open until it is renamed, and the
// handles of a process that has ended are closed. Closing the handle then removes the file.
// Only names with the program's mark are looked at.
void removeAbandonedTemporaries(const std::wstring &prefix, const std::string &stem) {
    WIN32_FIND_DATAW entry{};
    const HANDLE find = FindFirstFileW((prefix + wideFromUtf8(stem) + L"*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
            !temporaryOwner(utf8FromWide(entry.cFileName), stem))
            continue;
        const HANDLE h = CreateFileW((prefix + entry.cFileName).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    } while (FindNextFileW(find, &entry));
    FindClose(find);
}

// Different in every call and process.
std::string randomSuffix() {
    static std::atomic<unsigned long long> counter{0};
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return temporarySuffix(static_cast<unsigned long long>(now.QuadPart) ^
                           (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                           (++counter * 0x9E3779B97F4A7C15ull));
}

// --- the lock that runs writing sets of files take in turn -------------------------------------

// Held on the lock file in one folder (LockFileEx, waiting). The file goes when the last
// handle on it is closed; a run that finds it being deleted tries again.
class FolderLock {
  public:
    explicit FolderLock(const std::wstring &folder) {
        const std::wstring path =
            (folder.back() == L'\\' || folder.back() == L'/' ? folder : folder + L'\\') +
            wideFromUtf8(kOutputLockName);
        for (int attempt = 0;; ++attempt) {
            h_ = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (h_ != INVALID_HANDLE_VALUE) break;
            const DWORD err = GetLastError();
            if (err != ERROR_ACCESS_DENIED || attempt > 2000) throwNamed(err, path);
            Sleep(1);
        }
        OVERLAPPED whole{};
        if (!LockFileEx(h_, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
            const DWORD err = GetLastError();
            CloseHandle(h_);
            throwNamed(err, path);
        }
    }
    ~FolderLock() {
        OVERLAPPED whole{};
        UnlockFileEx(h_, 0, MAXDWORD, MAXDWORD, &whole);
        CloseHandle(h_);
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

  private:
    [[noreturn]] static void throwNamed(DWORD err, const std::wstring &path) {
        IoError e = windowsIoError(err);
        e.nameFile(utf8FromWide(path));
        throw e;
    }

    HANDLE h_ = INVALID_HANDLE_VALUE;
};

// Writes all of `bytes`; a pipe whose reader has gone gives EPIPE as on POSIX systems.
void writeAll(HANDLE h, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) {
            const DWORD err = GetLastError();
            if (err == ERROR_BROKEN_PIPE || err == ERROR_NO_DATA) throw IoError(EPIPE);
            throw windowsIoError(err);
        }
        if (written == 0) throw IoError(0);
        bytes.remove_prefix(written);
    }
}

// Gives the open file `h` the name `target`, replacing a file of that name: the handle that
// wrote the temporary file stays open until it has its final name, so that no other run's
// clean-up ever takes it for abandoned. (ReplaceFileW would open the file anew, which a
// handle held for that purpose prevents.)
void renameOpenFile(HANDLE h, const std::wstring &target) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetFullPathNameW(target.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (n == 0) throwLastError();
        if (n < full.size()) {
            full.resize(n);
            break;
        }
        full.resize(n);
    }
    const std::size_t bytes = sizeof(FILE_RENAME_INFO) + full.size() * sizeof(wchar_t);
    std::vector<unsigned char> buffer(bytes, 0);
    auto *info = reinterpret_cast<FILE_RENAME_INFO *>(buffer.data());
    info->ReplaceIfExists = TRUE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(full.size() * sizeof(wchar_t));
    std::copy(full.begin(), full.end(), info->FileName);
    // Windows refuses to rename over a file that is open, also one opened with deletion
    // shared. Loads and the checks of other replacements hold the target for moments only;
    // a program that holds it for longer (and without sharing deletion, as the GIANTS Editor
    // does, is refused before any byte is written) ends the waiting with access denied.
    const ULONGLONG start = GetTickCount64();
    DWORD pause = 1;
    while (!SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(bytes))) {
        const DWORD err = GetLastError();
        if ((err != ERROR_ACCESS_DENIED && err != ERROR_SHARING_VIOLATION) || GetTickCount64() - start > 2000)
            throw windowsIoError(err);
        Sleep(pause);
        pause = pause < 50 ? pause * 2 : pause;
    }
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
    const auto slash = target.find_last_of(L"\\/");
    createTemporary(utf8FromWide(folder),
                    utf8FromWide(slash == std::wstring::npos ? target : target.substr(slash + 1)));
}

// Shared so that the console control handler can remove it; the clean-up of another run, which opens without
// sharing anything, fails on it as long as it is open here.
void FileReplacement::createTemporary(const std::string &folderUtf8, const std::string &nameUtf8) {
    const std::wstring folder = wideFromUtf8(folderUtf8);
    const std::string stem = temporaryStem(nameUtf8, kLongestRepeatedName);
    const std::wstring prefix = folder.back() == L'\\' || folder.back() == L'/' ? folder : folder + L'\\';
    removeAbandonedTemporaries(prefix, stem);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::wstring tmp =
            prefix + wideFromUtf8(temporaryName(stem, GetCurrentProcessId(), randomSuffix()));
        const HANDLE h = CreateFileW(tmp.c_str(), GENERIC_WRITE | DELETE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            const DWORD err = GetLastError();
            if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) continue;
            throw windowsIoError(err);
        }
        fd_ = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_WRONLY);
        if (fd_ < 0) {
            CloseHandle(h);
            DeleteFileW(tmp.c_str());
            throw IoError(EMFILE);
        }
        tmpPath_ = utf8FromWide(tmp);
        signalSlot_ = listTemporary(tmp);
        return;
    }
    throw IoError(EEXIST);
}

void FileReplacement::discardTemporary() {
    if (fd_ >= 0) _close(fd_);
    fd_ = -1;
    if (!tmpPath_.empty()) DeleteFileW(wideFromUtf8(tmpPath_).c_str());
    tmpPath_.clear();
    unlistTemporary(signalSlot_);
    signalSlot_ = -1;
}

FileReplacement::~FileReplacement() {
    discardTemporary();
}

void FileReplacement::write(std::string_view bytes) {
    try {
        writeAll(handleOf(fd_), bytes);
    } catch (IoError &e) {
        e.nameFile(shownName_);
        throw;
    }
}

void FileReplacement::flushTemporary() {
    if (durability_ == Durability::ToDisk && !FlushFileBuffers(handleOf(fd_))) throwLastError();
}

// The replaced file's attributes (hidden, system, archive, not indexed) are given to the new
// one; its permissions are those a new file in the folder gets. A file another program holds
// open without letting others delete it cannot be replaced: access denied.
void FileReplacement::putInPlace() {
    const std::wstring target = wideFromUtf8(target_);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    renameOpenFile(handleOf(fd_), target);
    tmpPath_.clear();
    unlistTemporary(signalSlot_);
    signalSlot_ = -1;
    const int fd = fd_;
    fd_ = -1;
    _close(fd);
    constexpr DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                           FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (GetFileAttributesW(target.c_str()) & kept) != (attributes & kept))
        SetFileAttributesW(target.c_str(),
                           (attributes & kept) != 0 ? attributes & kept : FILE_ATTRIBUTE_NORMAL);
}

bool FileReplacement::finish() {
    return false;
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
            folders.push_back(utf8FromWide(folderOf(wideFromUtf8(f->target_))));
        std::vector<std::unique_ptr<FolderLock>> locks;
        if (files.size() > 1)
            for (const std::string &place : distinctPlaces(folders))
                locks.push_back(std::make_unique<FolderLock>(wideFromUtf8(place)));
        // The console control handler waits for the table's mutex: no temporary file is
        // removed while the set is renamed.
        const std::lock_guard<std::recursive_mutex> held(temporaries().mutex);
        for (FileReplacement *f : files) {
            current = f;
            f->putInPlace();
        }
    } catch (IoError &e) {
        if (current != nullptr) e.nameFile(current->shownName_);
        throw;
    }
}

void replaceFileContents(const std::string &path, std::string_view bytes, Durability durability) {
    FileReplacement file(path, durability);
    file.write(bytes);
    file.commit();
}

void writeStandardOutput(std::string_view bytes) {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) throw IoError(EBADF);
    writeAll(out, bytes);
}

// Windows sends no SIGPIPE (nothing to ignore); console events remove temporary files first.
void prepareProcessForFileReplacement() {
    SetConsoleCtrlHandler(removeTemporariesOnClose, TRUE);
}

} // namespace kw
