#include "sngconv/trackbuffer.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace sngconv {

int TrackBuffer::ensuremeasures(std::int16_t count)
{
    if (count <= measurecount())
        return 1;
    const std::int16_t kept = std::min(count, keep_);
    if (kept > keptmeasures()) {
        try {
            measures_.resize(static_cast<std::size_t>(kept));
        } catch (const std::bad_alloc&) {
            return 0; // resize leaves the vector as it was
        }
    }
    counted_ = count;
    return 1;
}

int TrackBuffer::patch(int index, std::uint32_t offset, const std::uint8_t* event)
{
    MeasureBlock* m = measure(index);
    return m ? m->patch(swap_, offset, event) : 0;
}

int TrackBuffer::cancel(int index, std::uint32_t offset)
{
    MeasureBlock* m = measure(index);
    return m ? m->cancel(swap_, offset) : 0;
}

int TrackBuffer::compact()
{
    int ok = 1;
    for (MeasureBlock& m : measures_)
        if (m.hascancelled() && !m.compact(swap_))
            ok = 0;
    return ok;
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
    swapout(0, measures_.size());
}

// The bytes that need a copy go out together, in one write: a measure at a
// time would be a system call each (the store writes unbuffered). Measures
// whose copy is still valid only leave memory. When the write fails every
// measure without a copy stays in memory, as it would one by one.
void TrackBuffer::swapout(std::size_t first, std::size_t last)
{
    last = std::min(last, measures_.size());
    if (!swap_ || first >= last)
        return;
    std::vector<std::uint8_t> together;
    try {
        std::size_t total = 0;
        for (std::size_t i = first; i < last; ++i)
            total += measures_[i].needscopy() ? measures_[i].length() : 0;
        if (total > INT32_MAX)
            return; // more than the swap file's offsets reach
        together.reserve(total);
        for (std::size_t i = first; i < last; ++i) {
            const MeasureBlock& m = measures_[i];
            if (m.needscopy())
                together.insert(together.end(), m.memorybytes(), m.memorybytes() + m.length());
        }
    } catch (const std::bad_alloc&) {
        return; // the bytes stay in memory
    }
    std::int32_t offset = -1;
    if (!together.empty())
        offset = swap_->put(together.data(), static_cast<std::uint32_t>(together.size()));
    for (std::size_t i = first; i < last; ++i) {
        MeasureBlock& m = measures_[i];
        if (!m.needscopy()) {
            m.release(swap_);
        } else if (offset >= 0) {
            const std::uint32_t length = m.length();
            m.copiedto(swap_, offset);
            offset += static_cast<std::int32_t>(length);
        }
    }
}

std::vector<std::uint8_t> TrackBuffer::readrun(std::size_t first, std::size_t stored, std::size_t& end)
{
    // The measures from `first` on whose bytes lie only in the swap file,
    // one after the other (empty measures in between belong to the run).
    end = first;
    std::int64_t from = -1, next = -1;
    for (; end < stored; ++end) {
        const MeasureBlock& m = measures_[end];
        if (m.length() == 0)
            continue;
        if (m.inmemory() || m.swapoffset() < 0 || (next >= 0 && m.swapoffset() != next))
            break;
        if (from < 0)
            from = m.swapoffset();
        next = m.swapoffset() + static_cast<std::int64_t>(m.length());
    }
    std::vector<std::uint8_t> bytes;
    if (from < 0 || !swap_ || next - from > INT32_MAX)
        return bytes;
    try {
        bytes.resize(static_cast<std::size_t>(next - from));
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!swap_->get(static_cast<std::int32_t>(from), bytes.data(), static_cast<std::uint32_t>(bytes.size())))
        return {}; // read one by one, which reports the failure
    return bytes;
}

std::uint64_t TrackBuffer::filelength() const
{
    if (measurecount() == 0)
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
    if (measurecount() == 0)
        return 1;
    std::size_t stored = std::min(measures_.size(), storedmeasures);
    // Swapped measures come back a run at a time, in one read each (a run
    // is usually a whole track), not a read per measure.
    std::vector<std::uint8_t> run;
    std::size_t runend = 0, at = 0;
    for (std::size_t i = 0; i < stored; ++i) {
        if (i >= runend) {
            run = readrun(i, stored, runend);
            at = 0;
            if (run.empty())
                runend = i + 1;
        }
        MeasureBlock& m = measures_[i];
        std::uint32_t n = 0;
        if (run.empty()) {
            n = m.writeto(file, static_cast<int>(i), swap_);
        } else {
            n = m.writeto(file, static_cast<int>(i), run.data() + at);
            at += m.length();
        }
        if (n == 0)
            return 0;
        writtenlength_ += n;
    }
    // The end record: position 384 (0x180: low byte in byte 0, bit 8 in
    // bit 0 of byte 1) with kind 7 in the high bits of byte 1, then the
    // index of the last measure as a 10-bit number. It counts every measure,
    // also those past 255 that were not written.
    unsigned last = static_cast<unsigned>(measurecount() - 1);
    const std::uint8_t end[4] = {0x80, 0x71, static_cast<std::uint8_t>(last & 0xFF), static_cast<std::uint8_t>((last >> 8) & 0x03)};
    if (!file.write(end, sizeof end))
        return 0;
    writtenlength_ += 4;
    return 1;
}

} // namespace sngconv
