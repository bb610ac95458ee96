/*
 * Maps many Windows codes onto few errno values through one stateless switch, so the exact code
 * cannot be recovered from the result.
 */
#include "windowserror.h"

#include <cerrno>

#include "windowsapi.h"

namespace platform {

int errnofromwindows(unsigned long code)
{
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    // A file held open elsewhere (ERROR_SHARING_VIOLATION, 32) gives EACCES, just as a missing
    // permission does, so callers cannot tell the two apart.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:    // ReplaceFileW: the old file is in use
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:   // ReplaceFileW: the new file is in use
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
        return EACCES;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
        return EEXIST;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
        return EINVAL;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    // Codes not listed become EIO, and so does 0 (ERROR_SUCCESS): the result is never 0, so call
    // this only after a failure.
    default:
        return EIO;
    }
}

} // namespace platform
