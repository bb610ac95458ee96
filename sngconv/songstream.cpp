#include "sngconv/songstream.h"

#include <algorithm>
#include <cerrno>
#include <new>

namespace sngconv {

void SongStream::fail(int error)
{
    if (error_ == 0)
        error_ = error ? error : EIO;
}

bool SongStream::write(const void* bytes, std::size_t count)
{
    if (!ok())
        return false;
    if (count == 0)
        return true;
    if (memory_) {
        const auto* from = static_cast<const std::uint8_t*>(bytes);
        try {
            if (memory_->size() < position_ + count)
                memory_->resize(position_ + count);
        } catch (const std::bad_alloc&) {
            fail(ENOMEM);
            return false;
        }
        std::copy(from, from + count, memory_->begin() + static_cast<std::ptrdiff_t>(position_));
        position_ += count;
        return true;
    }
    if (!file_) {
        fail(EBADF);
        return false;
    }
    errno = 0;
    if (std::fwrite(bytes, 1, count, file_) != count) {
        fail(errno);
        return false;
    }
    return true;
}

bool SongStream::zeros(std::size_t count)
{
    static const std::uint8_t nothing[16] = {};
    while (count > 0) {
        std::size_t n = count < sizeof nothing ? count : sizeof nothing;
        if (!write(nothing, n))
            return false;
        count -= n;
    }
    return true;
}

bool SongStream::seek(std::uint32_t offset)
{
    if (!ok())
        return false;
    if (memory_) {
        if (offset > memory_->size()) {
            fail(EINVAL);
            return false;
        }
        position_ = offset;
        return true;
    }
    if (!file_) {
        fail(EBADF);
        return false;
    }
    errno = 0;
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
        fail(errno);
        return false;
    }
    return true;
}

} // namespace sngconv
