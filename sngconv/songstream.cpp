/*
 * Appends bytes or zeros to a vector held by the caller; after a first failure every later write
 * is refused.
 */
#include "sngconv/songstream.h"

#include <cerrno>
#include <new>

namespace sngconv {

void SongStream::fail(int error)
{
    // The first error is kept. Zero means no error yet, so a failure given as 0 is stored as EIO.
    if (error_ == 0)
        error_ = error ? error : EIO;
}

bool SongStream::write(const void* bytes, std::size_t count)
{
    if (!ok())
        return false;
    const auto* from = static_cast<const std::uint8_t*>(bytes);
    try {
        memory_.insert(memory_.end(), from, from + count);
    } catch (const std::bad_alloc&) {
        fail(ENOMEM);
        return false;
    }
    return true;
}

bool SongStream::zeros(std::size_t count)
{
    if (!ok())
        return false;
    try {
        memory_.resize(memory_.size() + count);
    } catch (const std::bad_alloc&) {
        fail(ENOMEM);
        return false;
    }
    return true;
}

} // namespace sngconv
