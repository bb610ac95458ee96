#include "sngconv/tempoclock.h"

#include <algorithm>

#include "sngconv/conversion.h"
#include "sngformat/layout.h"
#include "sngformat/record.h"
#include "sngconv/trackbuffer.h"

namespace sngconv {

namespace {

constexpr std::int64_t microsecondsperminute = 60000000;
constexpr auto blockbars = static_cast<std::int64_t>(TrackBuffer::storedmeasures);

} // namespace

TempoTime TempoClock::at(std::uint32_t time) const
{
    // What the passage's beats last on the instrument less what they last
    // in the file.
    // A tempo of 0 (a damaged file) has no playing time to compare with.
    TempoTime t = before_;
    const std::int64_t units = time > from_ && msperbeat_ > 0 ? time - from_ : 0;
    if (bpm_ < sngformat::slowesttempo)
        t.slow += units * (microsecondsperminute / sngformat::slowesttempo - msperbeat_);
    else if (bpm_ > sngformat::fastesttempo)
        t.fast += units * (microsecondsperminute / sngformat::fastesttempo - msperbeat_);
    return t;
}

void TempoClock::settle()
{
    if (anyunsettled_) {
        Block& b = blocks_[unsettled_];
        b.time = at(b.last);
        anyunsettled_ = false;
    }
}

void TempoClock::change(std::uint32_t time, std::int32_t msperbeat, std::int32_t bpm)
{
    settle();
    before_ = at(time);
    from_ = std::max(from_, time);
    msperbeat_ = msperbeat;
    bpm_ = bpm;
}

void TempoClock::reachblock(std::uint32_t time, std::int64_t bar)
{
    // Every note past the songs a file has shares the last block.
    const auto block = static_cast<std::size_t>(std::clamp<std::int64_t>(bar / blockbars, 0, sngformat::songcount));
    if (blocks_.size() <= block)
        blocks_.resize(block + 1);
    // Events come in the order of their starts: a note's end may lie after
    // a later event's start. (A start before the tempo in force counts from
    // that tempo's start; the note's end comes later anyway.)
    Block& b = blocks_[block];
    if (!b.reached || time > b.last) {
        if (block != unsettled_)
            settle();
        b.reached = true;
        b.last = time;
        unsettled_ = block;
        anyunsettled_ = true;
        // Bars below 0 share the first block, bars past the songs the last.
        unsettledfrom_ = block == 0 ? INT64_MIN : std::int64_t(block) * blockbars;
        unsettledto_ = block == std::size_t(sngformat::songcount) ? INT64_MAX : std::int64_t(block + 1) * blockbars;
    }
}

void TempoClock::finish(Counts& counts, int unitsperbeat)
{
    settle();
    counts.tempotimebyblock.assign(blocks_.size(), std::nullopt);
    for (std::size_t b = 0; b < blocks_.size(); ++b)
        if (blocks_[b].reached)
            counts.tempotimebyblock[b] = TempoTime{blocks_[b].time.slow / unitsperbeat, blocks_[b].time.fast / unitsperbeat};
}

} // namespace sngconv
