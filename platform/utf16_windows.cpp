/*
 * Converts names between UTF-8 and UTF-16 in two passes, one to measure and one to fill a string
 * of exactly that size.
 */
#include "utf16.h"

#include "windowsapi.h"

namespace platform {

bool widen(const std::string& utf8, std::wstring& wide)
{
    wide.clear();
    // The conversion call treats a length of 0 as an error, so an empty name must succeed here.
    if (utf8.empty())
        return true;
    // The explicit length leaves out the terminator: the bytes C3 A9 give n = 1.
    int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                nullptr, 0);
    if (n <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(n));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                               &wide[0], n) == n;
}

std::string narrow(const std::wstring& wide)
{
    if (wide.empty())
        return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &out[0], n, nullptr, nullptr);
    return out;
}

} // namespace platform
