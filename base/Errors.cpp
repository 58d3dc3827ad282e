#include "base/Errors.h"

#include <cerrno>

namespace kw {

std::string ioErrorMessage(int code) {
    switch (code) {
    case ENOENT:
        return "Datei nicht gefunden";
    case ENOTDIR:
    case ENAMETOOLONG:
    case EINVAL:
        return "Ungültiger Dateiname";
    case EMFILE:
    case ENFILE:
        return "Zu viele geöffnete Dateien";
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return "Dateizugriff verweigert";
    case 0:
    case ENOSPC:
    case EDQUOT:
        return "Zu wenig Speicherplatz";
    default:
        return "E/A-Fehler " + std::to_string(code);
    }
}

IoError::IoError(int code) : Error(ioErrorMessage(code)), code_(code) {}

} // namespace kw
