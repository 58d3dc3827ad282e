// The German messages of the settings and parameter files' layer, in one place. Each is
// shown without a final full stop, which the error box adds.
#pragma once

#include <string>

namespace kw {

// A text that a single-byte file cannot hold.
inline std::string msgNotLatin1(const std::string &text) {
    return "'" + text + "' enthält Zeichen, die in ISO-8859-1 nicht darstellbar sind";
}
inline std::string msgBadSectionName(const std::string &section) {
    return "Ungültiger Abschnittsname '" + section + "'";
}
inline std::string msgBadKey(const std::string &key) {
    return "Ungültiger Schlüssel '" + key + "'";
}
inline std::string msgValueWithLineBreak(const std::string &key) {
    return "Der Wert für '" + key + "' darf keinen Zeilenumbruch enthalten";
}
// A file that cannot be written, named as the user should find it.
inline std::string msgCannotWrite(const std::string &file) {
    return "In " + file + " kann nicht geschrieben werden";
}

// Why a file could not be read, where the system has no words of its own for it.
inline std::string msgFileTooLarge(unsigned long long limitMiB) {
    return "die Datei ist zu groß (mehr als " + std::to_string(limitMiB) + " MiB)";
}
inline constexpr const char *kMsgNotARegularFile = "keine gewöhnliche Datei";

} // namespace kw
