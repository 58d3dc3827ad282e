#include "base/Errors.h"

#include <cerrno>

namespace kw {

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

IoError::IoError(int code) : Error(ioErrorMessage(code)), code_(code) {}

IoError windowsIoError(unsigned long winCode) {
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
        return IoError(EIO, msgIoError(static_cast<long long>(winCode)));
    }
    return IoError(code);
}

} // namespace kw
