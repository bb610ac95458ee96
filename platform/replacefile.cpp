#include "platform/replacefile.h"

#include <cerrno>
#include <new>

// The parts of ReplacingFile that are the same on every system; the rest is
// in replacefile_posix.cpp and replacefile_windows.cpp.

namespace platform {

ReplacingFile::~ReplacingFile()
{
    abandon();
}

bool ReplacingFile::open(const char* target)
{
    try {
        return start(target);
    } catch (const std::bad_alloc&) {
        // The temporary file is known by name from the moment it exists, so
        // it goes with the failure.
        return fail(ENOMEM);
    }
}

bool ReplacingFile::fail(int error)
{
    abandon();
    error_ = error ? error : EIO;
    return false;
}

} // namespace platform
