// The German messages of the base layer, in one place. Each is shown without a final full
// stop, which the error box adds.
#pragma once

#include <string>

namespace kw {

// Arithmetic and memory.
inline constexpr const char *kMsgDivByZero = "Gleitkommadivision durch Null";
inline constexpr const char *kMsgInvalidOp = "Ungültige Gleitkommaoperation";
inline constexpr const char *kMsgOverflow = "Gleitkommaüberlauf";
inline constexpr const char *kMsgOutOfMemory = "Zu wenig Arbeitsspeicher";

// A text that is no number, named as it was read.
inline std::string msgNotAFloat(const std::string &text) {
    return "'" + text + "' ist kein gültiger Gleitkommawert";
}

// Files, by what went wrong.
inline constexpr const char *kMsgFileNotFound = "Datei nicht gefunden";
inline constexpr const char *kMsgBadFileName = "Ungültiger Dateiname";
inline constexpr const char *kMsgTooManyOpenFiles = "Zu viele geöffnete Dateien";
inline constexpr const char *kMsgAccessDenied = "Dateizugriff verweigert";
inline constexpr const char *kMsgDiskFull = "Zu wenig Speicherplatz";
// Any other failure, named by the system's number for it.
inline std::string msgIoError(long long code) {
    return "E/A-Fehler " + std::to_string(code);
}

} // namespace kw
