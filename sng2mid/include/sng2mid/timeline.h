// The bars of a song on one timeline, at 96 units per beat.
//
// Bar b starts at the sum of the lengths of the bars before it, and each bar
// is as long as its meter code says: n/d lasts 384 × n / d units. The meter
// of bar b comes from the song-wide track 16 when that track has the bar,
// else from the first of tracks 0 to 15 that has it; a code that names no
// denominator counts as 4/4, as in a song file written without meters.
#pragma once

#include <cstdint>
#include <vector>

#include "sngformat/meter.h"
#include "sngdump/song.h"

namespace sng2mid {

// Units per beat of a song file's positions, and of the MIDI files made of it.
using sngformat::unitsperbeat;
constexpr std::uint8_t commontimecode = sngformat::commontime; // 4/4

struct Meter {
    int numerator = 4;
    int denominator = 4;
    bool operator==(const Meter& o) const { return numerator == o.numerator && denominator == o.denominator; }
};

// The time signature of a meter code; 4/4 for a code that names none.
Meter meterof(std::uint8_t metercode);
// 384 × numerator / denominator.
std::uint32_t barlength(std::uint8_t metercode);

class BarTimeline {
public:
    explicit BarTimeline(const sngdump::SongSlot& song);

    // Bars in the song: the most that any of its tracks holds.
    int count() const { return static_cast<int>(codes_.size()); }
    std::uint8_t metercode(int bar) const { return codes_[static_cast<std::size_t>(bar)]; }
    // Where bar b starts; start(count()) is the end of the song.
    std::uint32_t start(int bar) const { return starts_[static_cast<std::size_t>(bar)]; }
    std::uint32_t end() const { return starts_.back(); }

private:
    std::vector<std::uint8_t> codes_;
    std::vector<std::uint32_t> starts_; // count() + 1 entries
};

} // namespace sng2mid
