#include "platform/tempfile.h"

#include <atomic>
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
    // A new file under a fresh name, opened with no sharing, so that no
    // other process can open it, and with FILE_FLAG_DELETE_ON_CLOSE, so that
    // the system removes it when its handle is closed, also when the
    // program is killed. CREATE_NEW makes the file and opens it in one step:
    // there is no moment at which someone else could open it first.
    // GetTempFileNameW with a number of our own only forms the name.
    static std::atomic<unsigned> counter{0};
    unsigned seed = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
    HANDLE h = INVALID_HANDLE_VALUE;
    wchar_t name[MAX_PATH + 1];
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        unsigned unique = (seed + ++counter) & 0xFFFF;
        if (GetTempFileNameW(dir, L"tpk", unique ? unique : 1, name) == 0) {
            errno = errnofromwindows(GetLastError());
            return nullptr;
        }
        h = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            errno = errnofromwindows(GetLastError());
            return nullptr;
        }
    }
    if (h == INVALID_HANDLE_VALUE) {
        errno = EEXIST;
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
