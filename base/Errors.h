// Errors that end a command. Each carries the German message the user sees, without the
// final full stop that the error box adds.
#pragma once

#include "base/Messages.h"

#include <stdexcept>
#include <string>

namespace kw {

class Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A file operation failed; `code` is the system's error number (0 for a short write).
class IoError : public Error {
  public:
    explicit IoError(int code);
    // With a message of its own (a Windows error code's text, see windowsIoError).
    IoError(int code, const std::string &message) : Error(message), code_(code) {}
    int code() const { return code_; }

  private:
    int code_;
};

// The German text for a failed file operation with system error `code`
// (0 stands for a write that wrote fewer bytes than asked).
std::string ioErrorMessage(int code);

// The error for a failed Windows file operation with error code `winCode` (GetLastError):
// disk full, access denied, a sharing or lock violation (a file another program holds open),
// path not found and invalid names give the same German messages as the error numbers of
// the same meaning, whose number code() then holds; any other code is named in the message.
// Plain numbers, so that the table is the same and tested on every system.
IoError windowsIoError(unsigned long winCode);

} // namespace kw
