// How the clamping of tempos changes the time a song plays.
//
// The instrument plays tempos between 40 and 240 bpm. A passage of the MIDI
// file in a slower tempo plays faster on it, one in a faster tempo slower:
// the clock follows the tempo changes in time order and adds up, for each
// side, how much longer (a negative amount: shorter) the song plays than the
// MIDI file (a tempo of 0 microseconds per beat, which a damaged file may
// give, is not counted: it has no playing time). It keeps the amounts at the last event of each block of 256
// bars (a song of the song file), so that a song cut after its first blocks
// is measured up to where it ends.
#pragma once

#include <cstdint>
#include <vector>

#include "sngconv/counts.h"

namespace sngconv {

class TempoClock {
public:
    // A tempo change at `time` (units): `msperbeat` microseconds per beat,
    // `bpm` beats per minute before clamping.
    void change(std::uint32_t time, std::int32_t msperbeat, std::int32_t bpm);
    // An event at `time`, in bar `bar`: the song plays at least that long.
    void reach(std::uint32_t time, std::int64_t bar)
    {
        // Mostly in the block of the event before.
        if (anyunsettled_ && bar >= unsettledfrom_ && bar < unsettledto_) {
            Block& b = blocks_[unsettled_];
            if (time > b.last)
                b.last = time;
            return;
        }
        reachblock(time, bar);
    }
    // Puts the amounts into counts.tempotimebyblock, in microseconds, with
    // `unitsperbeat` units per beat (positive).
    void finish(Counts& counts, int unitsperbeat);

private:
    // The amounts at `time`, in units x microseconds per beat.
    TempoTime at(std::uint32_t time) const;
    // The amounts of the block reached last, made when the tempo is about
    // to change or the clock is read: the events come in time order, so
    // only its latest event counts.
    void settle();
    void reachblock(std::uint32_t time, std::int64_t bar);

    std::uint32_t from_ = 0; // the start of the tempo in force
    std::int32_t msperbeat_ = 500000;
    std::int32_t bpm_ = 120;
    TempoTime before_;       // the amounts at from_
    struct Block {
        bool reached = false;
        std::uint32_t last = 0; // the latest event of the block
        TempoTime time;         // the amounts there
    };
    std::vector<Block> blocks_;
    std::size_t unsettled_ = 0; // blocks_ entry whose amounts are still to be made
    bool anyunsettled_ = false;
    std::int64_t unsettledfrom_ = 0, unsettledto_ = 0; // the bars of that block
};

} // namespace sngconv
