#include "platform/tempfile.h"

#include <cerrno>

#include <fcntl.h>
#include <io.h>

#include "windowsapi.h"

#include "windowserror.h"

namespace platform {

FilePtr opentempfile()
{
    wchar_t dir[MAX_PATH + 1];
    DWORD n = GetTempPathW(MAX_PATH + 1, dir);
    if (n == 0 || n > MAX_PATH) {
        errno = ENOENT;
        return nullptr;
    }
    // GetTempFileNameW makes a new, empty file with a unique name; it is
    // then opened with no sharing, so no other process can open it, and
    // with FILE_FLAG_DELETE_ON_CLOSE, so the system removes it when its
    // handle is closed, also when the program is killed.
    wchar_t name[MAX_PATH + 1];
    if (GetTempFileNameW(dir, L"tpk", 0, name) == 0) {
        errno = errnofromwindows(GetLastError());
        return nullptr;
    }
    HANDLE h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        int e = errnofromwindows(GetLastError());
        DeleteFileW(name);
        errno = e;
        return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        errno = EMFILE;
        return nullptr;
    }
    FilePtr file(_fdopen(fd, "w+b"));
    if (!file) {
        int e = errno;
        _close(fd);
        errno = e;
    }
    return file;
}

} // namespace platform
