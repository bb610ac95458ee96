#include "platform/fileio.h"

#include <cerrno>
#include <string>

#ifdef _WIN32
#include "utf16.h"
#include "windowsapi.h"
#endif

namespace platform {

FilePtr openfile(const char* utf8name, const char* mode)
{
    if (!utf8name || !mode) {
        errno = EINVAL;
        return nullptr;
    }
    std::string m(mode);
    if (m.find('b') == std::string::npos)
        m += 'b';
#ifdef _WIN32
    // The narrow fopen() reads names in the ANSI code page, which cannot
    // spell most names ("夜曲.mid" on a Western system): open by the wide name.
    std::wstring wname, wmode;
    if (!widen(utf8name, wname) || !widen(m, wmode)) {
        errno = EILSEQ;
        return nullptr;
    }
    FilePtr file(_wfopen(wname.c_str(), wmode.c_str()));
    // Windows refuses to open a folder with "permission denied"; it is
    // named as a folder, as reading one fails on other systems.
    if (!file && errno == EACCES) {
        DWORD attributes = GetFileAttributesW(wname.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            errno = EISDIR;
    }
    return file;
#else
    return FilePtr(std::fopen(utf8name, m.c_str()));
#endif
}

} // namespace platform
