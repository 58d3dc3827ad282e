// Errors that end a command. Each carries the German message the user sees, without the
// final full stop that the error box adds, and may carry a second line that says more (which
// file, and the system's own words for the cause).
#pragma once

#include "base/Messages.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace kw {

class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
    Error(const std::string &message, std::string detail)
        : std::runtime_error(message), detail_(std::move(detail)) {}

    // The second line of the error box; empty when the message says everything.
    const std::string &detail() const { return detail_; }
    void setDetail(std::string detail) { detail_ = std::move(detail); }

  private:
    std::string detail_;
};

// A file operation failed; `code` is the system's error number (0 for a short write).
class IoError : public Error {
  public:
    explicit IoError(int code);
    // With a message of its own (a Windows error code's text, see windowsIoError).
    IoError(int code, const std::string &message, std::string cause)
        : Error(message), code_(code), cause_(std::move(cause)) {}
    int code() const { return code_; }
    // The system's own words for what went wrong (empty for a short write).
    const std::string &cause() const { return cause_; }
    // Names the file the operation was about in the second line, with the cause: "<path>: <cause>".
    // The first file named stays: an error passing through several layers keeps the innermost name.
    void nameFile(const std::string &path);

  private:
    int code_;
    std::string cause_;
};

// The German text for a failed file operation with system error `code`
// (0 stands for a write that wrote fewer bytes than asked).
std::string ioErrorMessage(int code);

// The system's own words for error number `code`, in the user's language where the system
// has it (strerror in the locale of the environment); empty for 0. UTF-8.
std::string systemErrorWords(int code);

// The error for a failed Windows file operation with error code `winCode` (GetLastError):
// disk full, access denied, a sharing or lock violation (a file another program holds open),
// path not found and invalid names give the same German messages as the error numbers of
// the same meaning, whose number code() then holds; any other code is named in the message.
// Plain numbers, so that the table is the same and tested on every system; the cause is the
// system's text for the code (FormatMessage) on Windows, the error number's words elsewhere.
IoError windowsIoError(unsigned long winCode);

// What the error box shows for an error that ended a command: its message and a full stop,
// and on a second line its detail when it has one.
std::string errorBoxText(const std::exception &e);

} // namespace kw
