#include "sngconv/swapstore.h"

#include <cerrno>
#include <cstdint>

#include "platform/tempfile.h"

namespace sngconv {

SwapStore::SwapStore(Creator create) : create_(create ? create : platform::opentempfile) {}

bool SwapStore::open()
{
    if (file_)
        return true;
    if (tried_)
        return false;
    tried_ = true;
    file_ = create_();
    if (!file_)
        lasterror_ = errno;
    return file_ != nullptr;
}

void SwapStore::close()
{
    tried_ = true;
    file_.reset();
}

std::int32_t SwapStore::put(const std::uint8_t* bytes, std::uint32_t count)
{
    if (!open())
        return -1;
    if (std::fseek(file_.get(), 0, SEEK_END) != 0) {
        lasterror_ = errno;
        return -1;
    }
    long end = std::ftell(file_.get());
    if (end < 0 || static_cast<std::uint64_t>(end) + count > INT32_MAX) {
        lasterror_ = end < 0 ? errno : EFBIG;
        return -1;
    }
    if (std::fwrite(bytes, 1, count, file_.get()) != count) {
        lasterror_ = errno ? errno : EIO;
        return -1;
    }
    return static_cast<std::int32_t>(end);
}

bool SwapStore::get(std::int32_t offset, std::uint8_t* out, std::uint32_t count)
{
    if (!file_ || offset < 0) {
        lasterror_ = EBADF;
        return false;
    }
    errno = 0;
    if (std::fseek(file_.get(), offset, SEEK_SET) != 0 || std::fread(out, 1, count, file_.get()) != count) {
        lasterror_ = errno ? errno : EIO; // a short read has no error of its own
        return false;
    }
    return true;
}

} // namespace sngconv
