// UTF-8 names in the form Windows' wide file functions take them (used only
// by the Windows versions of the platform functions).
#pragma once

#ifdef _WIN32

#include <string>

namespace platform {

// The UTF-16 form of a UTF-8 string. False for bytes that are not UTF-8:
// such a name cannot be spelled on this system, and guessing a code page
// could open some other file.
bool widen(const std::string& utf8, std::wstring& wide);
// The UTF-8 form of a UTF-16 string.
std::string narrow(const std::wstring& wide);

} // namespace platform

#endif
