#include "platform/terminal.h"

#include <io.h>

#include "windowsapi.h"

namespace platform {

// _isatty() is true for every character device, NUL too; only a console
// has a console mode.
bool isterminal(std::FILE* stream)
{
    if (!stream)
        return false;
    const intptr_t handle = _get_osfhandle(_fileno(stream));
    DWORD mode;
    return handle != -1 && GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) != 0;
}

} // namespace platform
