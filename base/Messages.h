// The German messages of the base layer, in one place. Each is shown without a final full
// stop, which the error box adds.
#pragma once

#include <string>
#include <string_view>

namespace kw {

// Arithmetic and memory.
inline constexpr const char *kMsgDivByZero = "Gleitkommadivision durch Null";
inline constexpr const char *kMsgInvalidOp = "Ungültige Gleitkommaoperation";
inline constexpr const char *kMsgOverflow = "Gleitkommaüberlauf";
inline constexpr const char *kMsgOutOfMemory = "Zu wenig Arbeitsspeicher";

// The text with every NUL byte shown as the visible mark "␀", for a message that quotes a
// text which the message would otherwise end at (a C string ends at NUL).
inline std::string visibleNuls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c == '\0')
            out += "\u2400";
        else
            out += c;
    }
    return out;
}

// A text that is no number, named as it was read.
inline std::string msgNotAFloat(const std::string &text) {
    std::string message = "'";
    message += visibleNuls(text);
    message += "' ist kein gültiger Gleitkommawert";
    return message;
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
