#include "sngconv/trackbuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "sngformat/events.h"

namespace sngconv {

int TrackBuffer::grow(std::int16_t count)
{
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

bool TrackBuffer::room(std::size_t count)
{
    const std::size_t needed = used_ + count;
    if (needed <= memory_.size())
        return true;
    try {
        memory_.resize(std::max(needed, memory_.size() + memory_.size() / 2 + 256));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void TrackBuffer::forget(MeasureBlock& m)
{
    if (!m.inmemory())
        return;
    live_ -= m.length_;
    if (tail_ >= 0 && &measures_[std::size_t(tail_)] == &m) {
        used_ = std::size_t(m.at_); // the end of the memory is free again
        tail_ = -1;
    }
    m.at_ = -1;
}

void TrackBuffer::totail(std::size_t index)
{
    MeasureBlock& m = measures_[index];
    if (tail_ == std::int64_t(index))
        return;
    const std::size_t at = used_;
    if (m.inmemory()) {
        // room() was made for the move.
        std::memcpy(memory_.data() + at, memory_.data() + m.at_, m.length_);
        used_ += m.length_;
    }
    m.at_ = std::int64_t(at);
    tail_ = std::int64_t(index);
}

void TrackBuffer::tidy()
{
    const std::size_t garbage = used_ - live_;
    if (garbage < 4096 || garbage < live_)
        return;
    std::vector<std::uint8_t> tidied;
    try {
        tidied.resize(live_ + live_ / 2 + 256);
    } catch (const std::bad_alloc&) {
        return; // the memory stays as it is
    }
    std::size_t at = 0;
    std::int64_t last = -1;
    for (std::size_t i = 0; i < measures_.size(); ++i) {
        MeasureBlock& m = measures_[i];
        if (!m.inmemory())
            continue;
        std::memcpy(tidied.data() + at, memory_.data() + m.at_, m.length_);
        m.at_ = std::int64_t(at);
        at += m.length_;
        last = std::int64_t(i);
    }
    memory_.swap(tidied);
    used_ = at;
    tail_ = last;
}

int TrackBuffer::bringback(std::size_t index)
{
    MeasureBlock& m = measures_[index];
    if (m.inmemory() || m.length_ == 0)
        return 0;
    if (m.swapoffset_ < 0 || !swap_)
        return EIO; // cannot happen: bytes outside memory are always in the swap file
    if (!room(m.length_))
        return ENOMEM;
    const std::size_t at = used_;
    if (!swap_->get(m.swapoffset_, memory_.data() + at, m.length_))
        return swap_->lasterror();
    used_ += m.length_;
    m.at_ = std::int64_t(at);
    tail_ = std::int64_t(index);
    live_ += m.length_;
    return 0; // the swap copy stays valid
}

int TrackBuffer::appendmoving(int index, const std::uint8_t* bytes, std::uint32_t count)
{
    MeasureBlock* m = measure(index);
    if (!m || count > UINT32_MAX - m->length_)
        return 0;
    const std::size_t i = std::size_t(index);
    if (bringback(i) != 0)
        return 0;
    // The measure's bytes move to the end of the memory unless they are there.
    const std::size_t move = tail_ == std::int64_t(i) ? 0 : m->length_;
    if (!room(move + count))
        return 0; // the measure is unchanged
    totail(i);
    std::memcpy(memory_.data() + used_, bytes, count);
    used_ += count;
    m->length_ += count;
    live_ += count;
    m->swapoffset_ = -1;
    tidy();
    return 1;
}

int TrackBuffer::patch(int index, std::uint32_t offset, const std::uint8_t* event)
{
    MeasureBlock* m = measure(index);
    if (!m || offset > m->length_ || m->length_ - offset < 4 || bringback(std::size_t(index)) != 0)
        return 0;
    std::memcpy(memory_.data() + m->at_ + offset, event, 4);
    m->swapoffset_ = -1;
    return 1;
}

// A taken-back event is marked by a kind byte of 0, which no event has.
int TrackBuffer::cancel(int index, std::uint32_t offset)
{
    const std::uint8_t marker[4] = {0, 0, 0, 0};
    if (!patch(index, offset, marker))
        return 0;
    ++measures_[std::size_t(index)].cancelled_;
    return 1;
}

int TrackBuffer::compact()
{
    int ok = 1;
    for (std::size_t i = 0; i < measures_.size(); ++i) {
        MeasureBlock& m = measures_[i];
        if (m.cancelled_ == 0)
            continue;
        if (bringback(i) != 0) {
            ok = 0;
            continue;
        }
        std::uint8_t* bytes = memory_.data() + m.at_;
        std::uint32_t to = 0;
        for (std::uint32_t from = 0; from + 4 <= m.length_; from += 4) {
            if (bytes[from + 1] == 0)
                continue;
            std::memmove(bytes + to, bytes + from, 4);
            to += 4;
        }
        live_ -= m.length_ - to;
        m.length_ = to;
        m.cancelled_ = 0;
        m.swapoffset_ = -1;
        if (to == 0)
            forget(m);
    }
    return ok;
}

const std::uint8_t* TrackBuffer::bytes(int index)
{
    MeasureBlock* m = measure(index);
    if (!m || m->length_ == 0 || bringback(std::size_t(index)) != 0)
        return nullptr;
    return memory_.data() + m->at_;
}

void TrackBuffer::release(int index)
{
    MeasureBlock* m = measure(index);
    if (m && m->swapoffset_ >= 0 && swap_ && swap_->isopen()) {
        forget(*m);
        tidy();
    }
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
                together.insert(together.end(), memory_.data() + m.at_, memory_.data() + m.at_ + m.length_);
        }
    } catch (const std::bad_alloc&) {
        return; // the bytes stay in memory
    }
    std::int32_t offset = -1;
    if (!together.empty())
        offset = swap_->put(together.data(), static_cast<std::uint32_t>(together.size()));
    const bool open = swap_->isopen();
    for (std::size_t i = first; i < last; ++i) {
        MeasureBlock& m = measures_[i];
        if (m.needscopy()) {
            if (offset < 0)
                continue;
            m.swapoffset_ = offset;
            offset += static_cast<std::int32_t>(m.length_);
        }
        if (m.swapoffset_ >= 0 && open)
            forget(m);
    }
    tidy();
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

std::uint32_t TrackBuffer::writeto(SongStream& file, int index, const MeasureBlock& m, const std::uint8_t* bytes)
{
    if (index < 0 || index > 255) {
        file.fail(EINVAL);
        return 0;
    }
    const sngformat::EventBytes header = sngformat::measureheader(index, m.timesig_);
    if (!file.write(header.data(), header.size()))
        return 0;
    if (m.length_ > 0 && !file.write(bytes, m.length_))
        return 0;
    return m.length_ + 4;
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
        const MeasureBlock& m = measures_[i];
        std::uint32_t n = 0;
        if (!run.empty()) {
            n = writeto(file, static_cast<int>(i), m, run.data() + at);
            at += m.length();
        } else if (m.length() == 0) {
            n = writeto(file, static_cast<int>(i), m, nullptr);
        } else {
            if (int error = bringback(i)) {
                // Without its events the file would be incomplete.
                file.fail(error);
                return 0;
            }
            n = writeto(file, static_cast<int>(i), m, memory_.data() + m.at_);
            release(static_cast<int>(i)); // a measure that was read back leaves memory again
        }
        if (n == 0)
            return 0;
        writtenlength_ += n;
    }
    // The end record counts every measure, also those past 255 that were
    // not written.
    const sngformat::EventBytes end = sngformat::endrecord(static_cast<unsigned>(measurecount() - 1));
    if (!file.write(end.data(), end.size()))
        return 0;
    writtenlength_ += sngformat::eventsize;
    return 1;
}

} // namespace sngconv
