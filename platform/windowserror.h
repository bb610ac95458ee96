// Windows error codes as the C library's error numbers, so that failures
// are reported with the same texts on every system (used only by the
// Windows versions of the platform functions).
#pragma once

#ifdef _WIN32

namespace platform {

// The errno value for a GetLastError() code.
int errnofromwindows(unsigned long code);

} // namespace platform

#endif
