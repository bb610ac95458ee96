#include "platform/replacefile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

// The parts of ReplacingFile that are the same on every system; the rest is
// in replacefile_posix.cpp and replacefile_windows.cpp.

namespace platform {

const char* errortext(int error)
{
    return error == plantedlink ? "a link owned by another user in a shared folder" : std::strerror(error);
}

ReplacingFile::~ReplacingFile()
{
    abandon();
}

bool ReplacingFile::guarded(const char* target, bool maketemporary)
{
    try {
        return start(target, maketemporary);
    } catch (const std::bad_alloc&) {
        // The temporary file is known by name from the moment it exists, so
        // it goes with the failure.
        return fail(ENOMEM);
    }
}

bool ReplacingFile::open(const char* target)
{
    return guarded(target, true);
}

bool ReplacingFile::prepare(const char* target)
{
    return guarded(target, false);
}

bool ReplacingFile::put(const void* bytes, std::size_t count, Sync sync)
{
    if (pending_) {
        pending_ = false;
        bool made = false;
        try {
            made = opentemporary();
        } catch (const std::bad_alloc&) {
            return fail(ENOMEM);
        }
        if (!made)
            return false;
    }
    if (!file_)
        return fail(error_ ? error_ : EBADF);
    errno = 0;
    if (count > 0 && std::fwrite(bytes, 1, count, file_.get()) != count)
        return fail(errno);
    return commit(sync);
}

bool ReplacingFile::fail(int error)
{
    pending_ = false;
    abandon();
    error_ = error ? error : EIO;
    return false;
}

} // namespace platform
