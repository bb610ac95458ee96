#include "platform/replacefile.h"

#include <cerrno>

// The parts of ReplacingFile that are the same on every system; the rest is
// in replacefile_posix.cpp and replacefile_windows.cpp.

namespace platform {

ReplacingFile::~ReplacingFile()
{
    abandon();
}

bool ReplacingFile::fail(int error)
{
    abandon();
    error_ = error ? error : EIO;
    return false;
}

} // namespace platform
