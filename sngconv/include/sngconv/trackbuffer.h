// One i3 track: a growable sequence of measures.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "sngconv/measureblock.h"
#include "sngconv/songstream.h"
#include "sngconv/swapstore.h"
#include "sngformat/events.h"

namespace sngconv {

// Measure indices run from 0 to measurecount() - 1; the count is a signed
// 16-bit number, as in the song file's tools, so a track has at most 32767
// measures. Only measures 0 to 255 can be stored in the song file (the
// measure header has one byte for the index); later ones are kept but not
// written.
//
// The bytes of the measures in memory are kept in one buffer per track, the
// measure appended to last at its end, so that appending costs no
// allocation per measure or per event.
//
// A track buffer that is given a swap store can move its measures there
// (swapout) and reads them back when they are needed; without one the bytes
// stay in memory.
class TrackBuffer {
public:
    TrackBuffer() = default;
    explicit TrackBuffer(SwapStore* swap) : swap_(swap) {}
    void useswap(SwapStore* swap) { swap_ = swap; }

    // The measures of the track, those past keptmeasures() included.
    std::int16_t measurecount() const
    {
        return std::max(static_cast<std::int16_t>(measures_.size()), counted_);
    }
    // Measures past `count` are counted but not kept (no bytes, no block):
    // the song file cannot store them. All are kept unless limited.
    void keeponly(std::int16_t count) { keep_ = count; }
    std::int16_t keeplimit() const { return keep_; }
    std::int16_t keptmeasures() const { return static_cast<std::int16_t>(measures_.size()); }

    // Makes sure the track has at least `count` measures, adding empty ones
    // (up to the measures kept; the others are only counted). A count not
    // above the current one changes nothing. Returns 1, or 0 with the track
    // unchanged when memory runs out.
    int ensuremeasures(std::int16_t count) { return count <= measurecount() ? 1 : grow(count); }
    // The measure of that index; null when there is no such measure (or it
    // is not kept).
    MeasureBlock* measure(int index);
    const MeasureBlock* measure(int index) const;
    // Appends bytes to measure `index`. Does not grow the track: an index
    // outside the measures fails. Returns 1 or 0.
    int append(int index, const std::uint8_t* bytes, std::uint32_t count)
    {
        // Mostly the measure appended to last, with room behind it.
        if (tail_ == index && count <= memory_.size() - used_) {
            MeasureBlock& m = measures_[std::size_t(index)];
            std::copy(bytes, bytes + count, memory_.data() + used_);
            used_ += count;
            m.length_ += count;
            live_ += count;
            m.swapoffset_ = -1;
            return 1;
        }
        return appendmoving(index, bytes, count);
    }
    // Overwrites the event at byte `offset` of measure `index`; marks it as
    // taken back (removed by compact()). Return 1 or 0.
    int patch(int index, std::uint32_t offset, const std::uint8_t* event);
    int cancel(int index, std::uint32_t offset);
    // Removes the events taken back from every measure. Returns 1, or 0 when
    // a measure could not be read back.
    int compact();
    // The bytes of a measure, read back from the swap file if need be; null
    // for an empty measure, a missing one, or bytes that cannot be read back.
    // Valid until the track changes.
    const std::uint8_t* bytes(int index);
    // Frees the memory of a measure if, and only if, an equal copy is in an
    // open swap file.
    void release(int index);
    // Moves the bytes of every measure to the swap file, those without a
    // copy there in one write; or of the measures from `first` to before
    // `last`.
    void swapout();
    void swapout(std::size_t first, std::size_t last);

    // Writes the track at the current position of the song file: for each
    // stored measure its header and bytes, then the end record. A track
    // without measures writes nothing at all. Sets writtenlength(). Returns
    // 1, or 0 after a failure (the reason is in the stream).
    int write(SongStream& file);
    // Bytes that the last write() put into the file.
    std::uint32_t writtenlength() const { return writtenlength_; }
    // Bytes that write() will put into the file, before any padding.
    std::uint64_t filelength() const;
    // Measures beyond index 255, which the file cannot hold.
    bool hasunstoredmeasures() const { return std::size_t(measurecount()) > storedmeasures; }

    static constexpr std::size_t storedmeasures = sngformat::storedmeasures;

private:
    int grow(std::int16_t count);
    int appendmoving(int index, const std::uint8_t* bytes, std::uint32_t count);
    // Brings bytes that are only in the swap file back into memory. Returns
    // 0 or the error number of the failure.
    int bringback(std::size_t index);
    // Room for `count` more bytes at the end of the memory (growing it by
    // half at least, so that appends cost amortised constant time). False
    // when memory runs out.
    bool room(std::size_t count);
    // Moves measure `index`'s bytes (in memory) to the end of the memory, so
    // that they can grow there.
    void totail(std::size_t index);
    void forget(MeasureBlock& m);
    // Rewrites the memory with only the measures in it when most of it is
    // left over from measures that moved or left.
    void tidy();
    std::uint32_t writeto(SongStream& file, int index, const MeasureBlock& m, const std::uint8_t* bytes);

    // The bytes of the run of swapped measures from `first` (below
    // `stored`) that lie together in the swap file, in one read, with `end`
    // the index after the run; empty when measure `first` is not swapped or
    // the read fails.
    std::vector<std::uint8_t> readrun(std::size_t first, std::size_t stored, std::size_t& end);

    std::vector<MeasureBlock> measures_;
    // The bytes of the measures in memory, each measure's together; the
    // measure whose bytes come last grows in place. Parts that belong to no
    // measure (moved, swapped out) are reclaimed by tidy().
    std::vector<std::uint8_t> memory_; // its size is the room; the first used_ bytes are in use
    std::size_t used_ = 0;
    std::size_t live_ = 0;            // bytes in use that belong to a measure
    std::int64_t tail_ = -1;          // the measure whose bytes end memory_, -1 none
    std::int16_t counted_ = 0;       // measures counted, kept or not
    std::int16_t keep_ = INT16_MAX;  // measures kept at most
    std::uint32_t writtenlength_ = 0;
    SwapStore* swap_ = nullptr;
};

} // namespace sngconv
