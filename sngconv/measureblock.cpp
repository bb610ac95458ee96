#include "sngconv/measureblock.h"

#include <cerrno>
#include <new>

#include "sngformat/events.h"

namespace sngconv {

namespace {

void freememory(std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t>().swap(data);
}

} // namespace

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

void MeasureBlock::copiedto(SwapStore* swap, std::int32_t offset)
{
    swapoffset_ = offset;
    release(swap);
}

void MeasureBlock::release(SwapStore* swap)
{
    if (swapoffset_ >= 0 && swap && swap->isopen())
        freememory(data_);
}

bool MeasureBlock::writeheader(SongStream& file, int index)
{
    if (index < 0 || index > 255) {
        file.fail(EINVAL);
        return false;
    }
    const sngformat::EventBytes header = sngformat::measureheader(index, timesig_);
    return file.write(header.data(), header.size());
}

std::uint32_t MeasureBlock::writeto(SongStream& file, int index, const std::uint8_t* bytes)
{
    if (!writeheader(file, index))
        return 0;
    if (length_ > 0 && !file.write(bytes, length_))
        return 0;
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
