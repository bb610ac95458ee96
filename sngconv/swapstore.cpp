/*
 * Keeps byte blocks in one temporary file that the first put creates. Blocks are only appended:
 * put returns the offset that get later needs. Both go through moveto, which seeks only when the
 * known position or direction does not fit. Once a write or its seek fails, full_ refuses further
 * puts, while blocks before end_ can still be asked for.
 */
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
    if (!file_) {
        lasterror_ = errno;
        return false;
    }
    // Unbuffered: each put is one write that either reaches the file or
    // fails there and then.
    std::setvbuf(file_.get(), nullptr, _IONBF, 0);
    return true;
}

void SwapStore::close()
{
    // Also stops a later put from creating a new file, in which the old offsets would mean
    // nothing.
    tried_ = true;
    file_.reset();
}

bool SwapStore::moveto(std::uint32_t offset, bool writing)
{
    // A C stream needs a seek between writing and reading, so a change of direction seeks even at
    // the same offset.
    if (position_ == static_cast<std::int64_t>(offset) && writing_ == writing)
        return true;
    errno = 0;
    if (std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0) {
        lasterror_ = errno ? errno : EIO;
        // The real position is unknown now; -1 matches no offset, which forces a seek next time.
        position_ = -1;
        return false;
    }
    position_ = offset;
    writing_ = writing;
    return true;
}

std::int32_t SwapStore::put(const std::uint8_t* bytes, std::uint32_t count)
{
    if (full_ || !open())
        return -1;
    // Offsets are returned as int32_t with -1 for failure, so the end must stay within 2147483647:
    // 1000 bytes at 2147483000 are refused.
    if (static_cast<std::uint64_t>(end_) + count > INT32_MAX) {
        lasterror_ = EFBIG;
        full_ = true;
        return -1;
    }
    if (!moveto(end_, true)) {
        full_ = true;
        return -1;
    }
    errno = 0;
    if (std::fwrite(bytes, 1, count, file_.get()) != count) {
        // Part of the bytes may have reached the file; they lie beyond end_,
        // where nothing is read.
        lasterror_ = errno ? errno : EIO;
        full_ = true;
        position_ = -1;
        std::clearerr(file_.get());
        return -1;
    }
    const std::uint32_t offset = end_;
    end_ += count;
    position_ = end_;
    return static_cast<std::int32_t>(offset);
}

bool SwapStore::get(std::int32_t offset, std::uint8_t* out, std::uint32_t count)
{
    // The sum is taken in 64 bits so that it cannot wrap round and pass the check.
    if (!file_ || offset < 0 || static_cast<std::uint64_t>(offset) + count > end_) {
        lasterror_ = EBADF;
        return false;
    }
    if (!moveto(static_cast<std::uint32_t>(offset), false))
        return false;
    errno = 0;
    if (std::fread(out, 1, count, file_.get()) != count) {
        lasterror_ = errno ? errno : EIO; // a short read has no error of its own
        position_ = -1;
        std::clearerr(file_.get());
        return false;
    }
    position_ += count;
    return true;
}

} // namespace sngconv
