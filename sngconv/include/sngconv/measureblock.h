// One measure of an i3 track: the bytes of its events, in memory or moved to
// the swap file.
#pragma once

#include <cstdint>
#include <vector>

#include "sngconv/songstream.h"
#include "sngconv/swapstore.h"
#include "sngconv/timesig.h"

namespace sngconv {

// A block is in one of four states:
//   empty                  length 0, nothing in memory, no swap copy
//   in memory              bytes in memory only
//   in memory and swapped  bytes in memory and an equal copy in the swap file
//   swapped                bytes only in the swap file
// Any change of the bytes makes the swap copy stale (swapoffset -1).
//
// The swap store is passed to each operation that may need it; the track
// buffer that owns the block knows which store that is. A null store means
// there is none: the bytes then always stay in memory.
class MeasureBlock {
public:
    std::uint32_t length() const { return length_; }
    std::uint8_t timesig() const { return timesig_; }
    void settimesig(std::uint8_t code) { timesig_ = code; }
    std::int32_t swapoffset() const { return swapoffset_; }
    bool inmemory() const { return !data_.empty(); }

    // The `length()` bytes, read back from the swap file when they are only
    // there; null when the block is empty or the bytes cannot be brought back.
    const std::uint8_t* bytes(SwapStore* swap);
    // Appends bytes behind the existing ones (bringing those back first).
    // Returns 1, or 0 with the block unchanged.
    int append(SwapStore* swap, const std::uint8_t* bytes, std::uint32_t count);
    // Overwrites the 4 bytes of the event at `offset` (bringing the bytes back
    // first). Returns 1, or 0 with the block unchanged.
    int patch(SwapStore* swap, std::uint32_t offset, const std::uint8_t* event);
    // Marks the event at `offset` as taken back: compact() removes it.
    int cancel(SwapStore* swap, std::uint32_t offset);
    bool hascancelled() const { return cancelled_ > 0; }
    // Removes the events taken back. Returns 1, or 0 when the bytes could
    // not be brought back.
    int compact(SwapStore* swap);
    // Frees the memory if, and only if, an equal copy is in an open swap file.
    void release(SwapStore* swap);
    // True when the bytes are in memory without an equal copy in the swap
    // file: what the track's swapout() writes.
    bool needscopy() const { return !data_.empty() && swapoffset_ < 0; }
    // The bytes in memory (valid while inmemory()).
    const std::uint8_t* memorybytes() const { return data_.data(); }
    // The bytes have been copied to `offset` of the swap file by the track
    // (with those of its other measures, in one write): frees the memory.
    void copiedto(SwapStore* swap, std::int32_t offset);
    // Writes the 4-byte measure header for measure `index` (0..255) and the
    // bytes. Returns the number of bytes written, or 0 after a failure (the
    // reason is in the stream).
    std::uint32_t writeto(SongStream& file, int index, SwapStore* swap);
    // The same with the bytes given, read back by the track (`bytes` holds
    // length() of them).
    std::uint32_t writeto(SongStream& file, int index, const std::uint8_t* bytes);

private:
    bool writeheader(SongStream& file, int index);
    // Brings bytes that are only in the swap file back into memory. Returns 0
    // or the error number of the failure.
    int bringback(SwapStore* swap);

    std::uint32_t length_ = 0;
    std::uint8_t timesig_ = defaulttimesig;
    std::int32_t swapoffset_ = -1;
    std::uint32_t cancelled_ = 0; // events marked as taken back
    std::vector<std::uint8_t> data_; // empty when not in memory
};

} // namespace sngconv
