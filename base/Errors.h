// Errors that end a command. Each carries the German message the user sees, without the
// final full stop that the error box adds.
#pragma once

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
    int code() const { return code_; }

  private:
    int code_;
};

// The German text for a failed file operation with system error `code`
// (0 stands for a write that wrote fewer bytes than asked).
std::string ioErrorMessage(int code);

inline constexpr const char *kMsgDivByZero = "Gleitkommadivision durch Null";
inline constexpr const char *kMsgInvalidOp = "Ungültige Gleitkommaoperation";
inline constexpr const char *kMsgOverflow = "Gleitkommaüberlauf";
inline constexpr const char *kMsgOutOfMemory = "Zu wenig Arbeitsspeicher";

} // namespace kw
