#include "platform/fileio.h"

#include <cerrno>
#include <string>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace platform {

#ifdef _WIN32
namespace {

// The UTF-16 form of a UTF-8 string, as Windows' wide file functions take
// names. False for bytes that are not UTF-8: such a name cannot be spelled
// on this system, and guessing a code page could open some other file.
bool widen(const std::string& utf8, std::wstring& wide)
{
    wide.clear();
    if (utf8.empty())
        return true;
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                nullptr, 0);
    if (n <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(n));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                               &wide[0], n) == n;
}

} // namespace
#endif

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
    return FilePtr(_wfopen(wname.c_str(), wmode.c_str()));
#else
    return FilePtr(std::fopen(utf8name, m.c_str()));
#endif
}

} // namespace platform
