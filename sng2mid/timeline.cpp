#include "sng2mid/timeline.h"

#include <algorithm>

#include "sngformat/meter.h"

namespace sng2mid {

Meter meterof(std::uint8_t metercode)
{
    if (sngformat::meterdenominator(metercode) == 0)
        return Meter{};
    return Meter{sngformat::meternumerator(metercode), sngformat::meterdenominator(metercode)};
}

std::uint32_t barlength(std::uint8_t metercode)
{
    return static_cast<std::uint32_t>(sngformat::measureunits(metercode));
}

BarTimeline::BarTimeline(const sngdump::SongSlot& song)
{
    std::size_t bars = 0;
    for (const sngdump::Track& t : song.tracks)
        bars = std::max(bars, t.measures.size());
    codes_.assign(bars, commontimecode);
    for (std::size_t b = 0; b < bars; ++b) {
        const sngdump::Track* from = &song.tracks[sngdump::trackcount - 1];
        for (int t = 0; b >= from->measures.size() && t < sngdump::trackcount - 1; ++t)
            from = &song.tracks[static_cast<std::size_t>(t)];
        if (b < from->measures.size())
            codes_[b] = from->measures[b].metercode;
    }
    starts_.assign(bars + 1, 0);
    for (std::size_t b = 0; b < bars; ++b)
        starts_[b + 1] = starts_[b] + barlength(codes_[b]);
}

} // namespace sng2mid
