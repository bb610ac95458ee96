/*
 * Holds the event bytes of one measure, in memory or as a copy in the swap file, and writes them
 * out behind a 4-byte header. length_ gives their number wherever they are, so methods that need
 * the bytes call bringback() first. A swapoffset_ of 0 or more means the swap copy matches; a
 * change sets it to -1, and release() then keeps the memory until copiedto() records a new copy.
 * Cancelled events stay in place until compact() removes them.
 */
#include "sngconv/measureblock.h"

#include <algorithm>
#include <cerrno>
#include <new>

namespace sngconv {

namespace {

void freememory(std::vector<std::uint8_t>& data)
{
    // clear() would keep the capacity; the swap hands the buffer to a temporary that frees it.
    std::vector<std::uint8_t>().swap(data);
}

} // namespace

// Returns 0 or an errno value. An empty measure would give EIO here, so callers rule out a length
// of 0 first.
int MeasureBlock::bringback(SwapStore* swap)
{
    if (!data_.empty())
        return 0;
    if (swapoffset_ < 0 || !swap)
        return EIO; // cannot happen: bytes outside memory are always in the swap file
    try {
        data_.resize(length_);
    } catch (const std::bad_alloc&) {
        return ENOMEM;
    }
    if (!swap->get(swapoffset_, data_.data(), length_)) {
        // Bytes left in data_ would pass for the whole measure at the next call.
        freememory(data_);
        return swap->lasterror();
    }
    return 0; // the swap copy stays valid
}

const std::uint8_t* MeasureBlock::bytes(SwapStore* swap)
{
    if (length_ == 0 || bringback(swap) != 0)
        return nullptr;
    return data_.data();
}

int MeasureBlock::append(SwapStore* swap, const std::uint8_t* bytes, std::uint32_t count)
{
    if (length_ > 0 && bringback(swap) != 0)
        return 0;
    // Written as a subtraction because length_ + count could wrap.
    if (count > UINT32_MAX - length_)
        return 0;
    try {
        data_.insert(data_.end(), bytes, bytes + count);
    } catch (const std::bad_alloc&) {
        return 0; // insert leaves the vector as it was
    }
    length_ += count;
    swapoffset_ = -1;
    return 1;
}

int MeasureBlock::patch(SwapStore* swap, std::uint32_t offset, const std::uint8_t* event)
{
    // The offset is tested first so that the subtraction cannot wrap: with 8 bytes, offset 4
    // passes and 5 fails.
    if (offset > length_ || length_ - offset < 4 || bringback(swap) != 0)
        return 0;
    std::copy(event, event + 4, data_.begin() + offset);
    swapoffset_ = -1;
    return 1;
}

// A taken-back event is marked by a kind byte of 0, which no event has.
int MeasureBlock::cancel(SwapStore* swap, std::uint32_t offset)
{
    const std::uint8_t marker[4] = {0, 0, 0, 0};
    if (!patch(swap, offset, marker))
        return 0;
    // length_ is unchanged, so the offsets of other events hold until compact() moves them.
    ++cancelled_;
    return 1;
}

int MeasureBlock::compact(SwapStore* swap)
{
    if (cancelled_ == 0)
        return 1;
    if (bringback(swap) != 0)
        return 0;
    // Kept events slide down over the cancelled ones: of three events with the second cancelled,
    // the third moves from 8 to 4 and the length becomes 8.
    std::size_t to = 0;
    for (std::size_t from = 0; from + 4 <= data_.size(); from += 4) {
        if (data_[from + 1] == 0)
            continue;
        std::copy(data_.begin() + std::ptrdiff_t(from), data_.begin() + std::ptrdiff_t(from + 4),
                  data_.begin() + std::ptrdiff_t(to));
        to += 4;
    }
    data_.resize(to);
    length_ = static_cast<std::uint32_t>(to);
    if (to == 0)
        freememory(data_);
    cancelled_ = 0;
    swapoffset_ = -1;
    return 1;
}

void MeasureBlock::copiedto(SwapStore* swap, std::int32_t offset)
{
    swapoffset_ = offset;
    release(swap);
}

void MeasureBlock::release(SwapStore* swap)
{
    // Without a valid copy in an open swap file, memory holds the only bytes.
    if (swapoffset_ >= 0 && swap && swap->isopen())
        freememory(data_);
}

bool MeasureBlock::writeheader(SongStream& file, int index)
{
    if (index < 0 || index > 255) {
        file.fail(EINVAL);
        return false;
    }
    const std::uint8_t header[4] = {
        static_cast<std::uint8_t>(index),
        0x60, // measure header
        0x00, // no measure is repeated
        static_cast<std::uint8_t>(timesig_ & 0x3F),
    };
    return file.write(header, sizeof header);
}

std::uint32_t MeasureBlock::writeto(SongStream& file, int index, const std::uint8_t* bytes)
{
    if (!writeheader(file, index))
        return 0;
    if (length_ > 0 && !file.write(bytes, length_))
        return 0;
    // Success is at least 4, so 0 can only mean failure.
    return length_ + 4;
}

std::uint32_t MeasureBlock::writeto(SongStream& file, int index, SwapStore* swap)
{
    if (!writeheader(file, index))
        return 0;
    if (length_ == 0)
        return 4;
    if (int error = bringback(swap)) {
        // Without its events the file would be incomplete.
        file.fail(error);
        return 0;
    }
    if (!file.write(data_.data(), length_))
        return 0;
    release(swap); // a measure that was read back leaves memory again
    return length_ + 4;
}

} // namespace sngconv
