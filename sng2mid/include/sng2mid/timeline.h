// The bars of a song as sng2mid writes them: those of the song's time line
// (sngdump/timeline.h), at 96 units per beat.
#pragma once

#include <cstdint>
#include <vector>

#include "sngdump/song.h"
#include "sngdump/timeline.h"
#include "sngformat/meter.h"

namespace sng2mid {

// Units per beat of a song file's positions, and of the MIDI files made of it.
using sngformat::unitsperbeat;
constexpr std::uint8_t commontimecode = sngformat::commontime; // 4/4

struct Meter {
    int numerator = 4;
    int denominator = 4;
    bool operator==(const Meter& o) const { return numerator == o.numerator && denominator == o.denominator; }
};

// The time signature of a meter code; 4/4 for a code that names none, as
// in a song file written without meters.
Meter meterof(std::uint8_t metercode);

class BarTimeline {
public:
    explicit BarTimeline(const sngdump::SongSlot& song) : BarTimeline(sngdump::songtimeline(song)) {}
    explicit BarTimeline(const sngdump::Timeline& timeline) : bars_(timeline.bars), end_(timeline.end()) {}

    // Bars in the song: the most that any of its tracks holds.
    int count() const { return static_cast<int>(bars_.size()); }
    std::uint8_t metercode(int bar) const { return bars_[static_cast<std::size_t>(bar)].metercode; }
    // Where bar b starts; start(count()) is the end of the song.
    std::uint32_t start(int bar) const
    {
        return static_cast<std::uint32_t>(bar == count() ? end_ : bars_[static_cast<std::size_t>(bar)].start);
    }
    std::uint32_t end() const { return static_cast<std::uint32_t>(end_); }

private:
    std::vector<sngdump::Bar> bars_;
    std::uint64_t end_ = 0;
};

} // namespace sng2mid
