/*
 * Turns error numbers from the C library and from Windows into a German message, the system's own
 * words and the second line of the error box. An IoError built from a number alone fixes message
 * and cause at construction; nameFile later joins a path to the stored cause. windowsIoError first
 * maps the Windows codes it lists onto errno values, so both kinds share one message table, and
 * errorBoxText assembles the text for display.
 */
#include "base/Errors.h"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include "base/Paths.h"

#include <windows.h>
#else
#include <langinfo.h>
#include <locale.h>
#endif

namespace kw {

namespace {

// Line ends and blanks at the end of a system text go; the text itself stays as it is.
std::string trimmedEnd(std::string text) {
    // The test for empty comes first because back() on an empty string is undefined; a text of
    // blanks alone shrinks to nothing.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

#ifdef _WIN32
std::string windowsWords(unsigned long winCode) {
    wchar_t *buffer = nullptr;
    // FormatMessageW allocates the buffer itself, so it is given the pointer's address. Inserts
    // stay unexpanded because no arguments are supplied for placeholders such as %1.
    const DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(winCode), 0, reinterpret_cast<wchar_t *>(&buffer), 0, nullptr);
    if (n == 0 || buffer == nullptr) return "Systemfehler " + std::to_string(winCode);
    const std::string words = utf8FromWide(std::wstring_view(buffer, n));
    // The words are already copied out; a buffer allocated by FormatMessageW must be released with
    // LocalFree.
    LocalFree(buffer);
    return trimmedEnd(words);
}
#else
// The environment's language for the system's texts, when it writes them in UTF-8 (the
// program's own text); otherwise the system's plain words.
locale_t messageLocale() {
    // Built once, on first use, and kept for the life of the program.
    static const locale_t chosen = [] {
        locale_t user = ::newlocale(LC_CTYPE_MASK | LC_MESSAGES_MASK, "", static_cast<locale_t>(nullptr));
        if (user != static_cast<locale_t>(nullptr)) {
            const char *codeset = ::nl_langinfo_l(CODESET, user);
            if (codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0) return user;
            ::freelocale(user);
        }
        return ::newlocale(LC_CTYPE_MASK | LC_MESSAGES_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return chosen;
}
#endif

} // namespace

std::string systemErrorWords(int code) {
    if (code == 0) return {};
#ifdef _WIN32
    return trimmedEnd(std::strerror(code));
#else
    const locale_t loc = messageLocale();
    // strerror_l needs a valid locale; strerror steps in if even "C" could not be created.
    return trimmedEnd(loc != static_cast<locale_t>(nullptr) ? ::strerror_l(code, loc) : std::strerror(code));
#endif
}

std::string ioErrorMessage(int code) {
    switch (code) {
    case ENOENT:
        return kMsgFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
        return kMsgBadFileName;
    case EMFILE:
    case ENFILE:
        return kMsgTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return kMsgAccessDenied;
    // A short write brings no error number and is reported as a full disk.
    case 0:
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return kMsgDiskFull;
    default:
        return msgIoError(code);
    }
}

IoError::IoError(int code) : Error(ioErrorMessage(code)), code_(code), cause_(systemErrorWords(code)) {}

void IoError::nameFile(const std::string &path) {
    if (!detail().empty()) return;
    setDetail(cause_.empty() ? path : path + ": " + cause_);
}

// Code 32, for example, becomes EACCES and so kMsgAccessDenied, while an unlisted 87 keeps its own
// number in the message and code() returns EIO.
IoError windowsIoError(unsigned long winCode) {
#ifdef _WIN32
    std::string cause = windowsWords(winCode);
#endif
    int code = 0;
    switch (winCode) {
    case 2:  // ERROR_FILE_NOT_FOUND
    case 3:  // ERROR_PATH_NOT_FOUND
    case 15: // ERROR_INVALID_DRIVE
    case 53: // ERROR_BAD_NETPATH
        code = ENOENT;
        break;
    case 123: // ERROR_INVALID_NAME
    case 161: // ERROR_BAD_PATHNAME
    case 206: // ERROR_FILENAME_EXCED_RANGE
    case 267: // ERROR_DIRECTORY
        code = EINVAL;
        break;
    case 4: // ERROR_TOO_MANY_OPEN_FILES
        code = EMFILE;
        break;
    case 5:    // ERROR_ACCESS_DENIED
    case 19:   // ERROR_WRITE_PROTECT
    case 32:   // ERROR_SHARING_VIOLATION
    case 33:   // ERROR_LOCK_VIOLATION
    case 1224: // ERROR_USER_MAPPED_FILE
        code = EACCES;
        break;
    case 39:   // ERROR_HANDLE_DISK_FULL
    case 112:  // ERROR_DISK_FULL
    case 1295: // ERROR_DISK_QUOTA_EXCEEDED
        code = ENOSPC;
        break;
    default:
#ifndef _WIN32
        std::string cause = systemErrorWords(EIO);
#endif
        return IoError(EIO, msgIoError(static_cast<long long>(winCode)), std::move(cause));
    }
#ifdef _WIN32
    return IoError(code, ioErrorMessage(code), std::move(cause));
#else
    return IoError(code);
#endif
}

std::string errorBoxText(const std::exception &e) {
    std::string text = std::string(e.what()) + ".";
    // Exceptions not derived from Error have no detail and show their message alone.
    if (const auto *error = dynamic_cast<const Error *>(&e); error != nullptr && !error->detail().empty())
        text += "\n" + error->detail();
    return text;
}

} // namespace kw
