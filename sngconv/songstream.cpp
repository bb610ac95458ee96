#include "sngconv/songstream.h"

#include <cerrno>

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
    if (!file_) {
        fail(EBADF);
        return false;
    }
    if (count == 0)
        return true;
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
