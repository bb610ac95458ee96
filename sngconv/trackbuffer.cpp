#include "sngconv/trackbuffer.h"

#include <algorithm>
#include <new>

namespace sngconv {

int TrackBuffer::ensuremeasures(std::int16_t count)
{
    if (count <= measurecount())
        return 1;
    try {
        measures_.resize(static_cast<std::size_t>(count));
    } catch (const std::bad_alloc&) {
        return 0; // resize leaves the vector as it was
    }
    return 1;
}

MeasureBlock* TrackBuffer::measure(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= measures_.size())
        return nullptr;
    return &measures_[static_cast<std::size_t>(index)];
}

const MeasureBlock* TrackBuffer::measure(int index) const
{
    return const_cast<TrackBuffer*>(this)->measure(index);
}

int TrackBuffer::append(int index, const std::uint8_t* bytes, std::uint32_t count)
{
    MeasureBlock* m = measure(index);
    return m ? m->append(swap_, bytes, count) : 0;
}

const std::uint8_t* TrackBuffer::bytes(int index)
{
    MeasureBlock* m = measure(index);
    return m ? m->bytes(swap_) : nullptr;
}

void TrackBuffer::swapout()
{
    for (MeasureBlock& m : measures_)
        m.swapout(swap_);
}

std::uint64_t TrackBuffer::filelength() const
{
    if (measures_.empty())
        return 0;
    std::uint64_t n = 4; // end record
    std::size_t stored = std::min(measures_.size(), storedmeasures);
    for (std::size_t i = 0; i < stored; ++i)
        n += 4 + measures_[i].length();
    return n;
}

int TrackBuffer::write(SongStream& file)
{
    writtenlength_ = 0;
    if (measures_.empty())
        return 1;
    std::size_t stored = std::min(measures_.size(), storedmeasures);
    for (std::size_t i = 0; i < stored; ++i) {
        std::uint32_t n = measures_[i].writeto(file, static_cast<int>(i), swap_);
        if (n == 0)
            return 0;
        writtenlength_ += n;
    }
    // The end record: position 384 (0x180: low byte in byte 0, bit 8 in
    // bit 0 of byte 1) with kind 7 in the high bits of byte 1, then the
    // index of the last measure as a 10-bit number. It counts every measure,
    // also those past 255 that were not written.
    unsigned last = static_cast<unsigned>(measures_.size() - 1);
    const std::uint8_t end[4] = {0x80, 0x71, static_cast<std::uint8_t>(last & 0xFF), static_cast<std::uint8_t>((last >> 8) & 0x03)};
    if (!file.write(end, sizeof end))
        return 0;
    writtenlength_ += 4;
    return 1;
}

} // namespace sngconv
