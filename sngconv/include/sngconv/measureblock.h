// One measure of an i3 track: where its bytes are (in the track's memory,
// in the swap file, or both) and its meter. The bytes themselves belong to
// the track (TrackBuffer), which keeps the bytes of all its measures in
// memory in one buffer.
#pragma once

#include <cstdint>

#include "sngformat/meter.h"

namespace sngconv {

// A measure is in one of four states:
//   empty                  length 0, nothing in memory, no swap copy
//   in memory              bytes in memory only
//   in memory and swapped  bytes in memory and an equal copy in the swap file
//   swapped                bytes only in the swap file
// Any change of the bytes makes the swap copy stale (swapoffset -1).
class MeasureBlock {
public:
    std::uint32_t length() const { return length_; }
    std::uint8_t timesig() const { return timesig_; }
    void settimesig(std::uint8_t code) { timesig_ = code; }
    std::int32_t swapoffset() const { return swapoffset_; }
    bool inmemory() const { return at_ >= 0; }
    // True when the bytes are in memory without an equal copy in the swap
    // file: what the track's swapout() writes.
    bool needscopy() const { return inmemory() && swapoffset_ < 0; }

private:
    friend class TrackBuffer;

    std::uint32_t length_ = 0;
    std::uint8_t timesig_ = sngformat::commontime;
    std::int32_t swapoffset_ = -1;
    std::int64_t at_ = -1;        // where the bytes start in the track's memory; -1 when not there (or none)
    std::uint32_t cancelled_ = 0; // events marked as taken back
};

} // namespace sngconv
