// How the measures of a MIDI file become the bars of an i3 track.
//
// The instrument stores a track as bars of at most 16 sixteenth notes with
// positions of 9 bits, and a bar's meter code names only quarters, eighths
// and sixteenths with numerators 1 to 16. So:
//
// - A measure whose time signature has a code (n/4, n/8, n/16, n = 1..16),
//   which is not cut short by a change and is at most 480 units long (5/4,
//   10/8 and shorter), is one bar in its own signature.
// - Any other measure (x/2, x/1, x/32, numerators past 16, 6/4, 12/8, 7/4,
//   cut measures) is taken as S whole sixteenth notes (its length rounded to
//   the nearest, at least one) and split into ceil(S / 16) bars of sizes as
//   equal as possible, the larger first: 6/4 -> 3/4 + 3/4, 7/4 -> 7/8 +
//   7/8, 4/1 -> four 4/4 bars, 17/16 -> 9/16 + 8/16.
// - In a song that would need more bars than a track stores, runs of short
//   regular measures (8 sixteenths or less) are grouped: 16 div s measures
//   of s sixteenths make one bar (1/4 -> four in a 4/4 bar, 3/8 -> two in a
//   6/8 bar), counted from the first measure of each run.
//
// Built once per conversion; every pass places its events with it, so the
// tracks agree on their bars.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sngformat/meter.h"
#include "tempomap/measuretable.h"

namespace sngconv {

// An i3 sixteenth note, and the longest bar other than a measure of a code
// of its own.
constexpr std::int32_t i3unitspersixteenth = 24;
constexpr int longestbar = 16; // sixteenths
// A measure with a meter code of its own stays one bar up to this length
// (i3 units): 5/4 and 10/8 do, 6/4 is split.
constexpr std::int32_t longestcodedmeasure = 480;
// The longest measure (sixteenths) that is grouped with others in long songs.
constexpr int longestgroupedmeasure = 8;

struct Meter {
    int numerator;
    int denominator;
};

// The meter of a bar of `sixteenths` (1..16) cut from a measure whose time
// signature has `denominator`: in that denominator when it is 4, 8 or 16 and
// the numerator comes out whole, else in quarters when it can, else in
// eighths when it can, else in sixteenths.
Meter barmeter(int sixteenths, int denominator);

// Where a time falls: its bar and its i3 position inside the bar.
struct BarPlace {
    std::int64_t bar;
    std::int32_t pos;
};

class BarLayout {
public:
    // The bars of `measures` at `unitsperbeat` units per beat, with the
    // short measures grouped or not. Throws std::bad_alloc.
    BarLayout(const tempomap::MeasureTable& measures, int unitsperbeat, bool group);

    // The layout of a song whose last event lies at `songend` (null: the song
    // has no end): grouped when the bar of its end would be beyond the bars a
    // track stores. Throws std::bad_alloc.
    static BarLayout forsong(const tempomap::MeasureTable& measures, int unitsperbeat, const std::uint32_t* songend);

    BarPlace at(std::uint32_t time) const
    {
        // Most times lie in the measure found last, most measures in one bar.
        const Found& f = last_;
        if (time - f.measure.start < f.span && f.whole)
            return inwhole(f, time);
        return place(time);
    }
    // Length of bar `bar` in i3 units (where a note stopped on the next bar
    // line ends) and its meter.
    std::int32_t length(std::int64_t bar) const;
    Meter meter(std::int64_t bar) const;

    // A measure that starts at or before `time` is not a whole number of
    // sixteenth notes long and was rounded to one.
    bool roundedby(std::uint32_t time) const;
    // How many measures that start at or before `time` were rounded so.
    std::int64_t roundedcount(std::uint32_t time) const;
    bool grouped() const { return grouped_; }

private:
    enum class Kind { coded, split, grouped };
    // One run of alike measures of the tempo map.
    struct Run {
        std::int64_t first;     // its first measure
        std::int64_t count;     // its measures (the last run: for ever)
        std::uint64_t start;    // units
        std::int64_t firstbar;  // the bar of its first measure
        Kind kind;
        int numerator, denominator;
        std::int32_t codedlength; // coded: the measure's length in i3 units
        int sixteenths;           // split: the whole measure; grouped: each measure
        std::int64_t perbar;      // split: bars per measure; grouped: measures per bar
        bool rounded;             // split: the length is not whole sixteenths
    };
    struct InRun {
        const Run* run;
        std::int64_t index; // bar within the run
    };
    InRun findbar(std::int64_t bar) const;
    std::int64_t barcount(const Run& run) const;

    // The measure `time` lies in, with the index of its run; the last one
    // found is kept, as events come mostly in time order, many to a measure.
    // A measure that is one bar or part of one (not split) keeps where it
    // lies: its times are placed with one scaling.
    struct Found {
        tempomap::MeasureInfo measure;
        std::uint64_t span = 0; // units of the measure (0: none found yet)
        std::size_t run = 0;
        bool whole = false;    // the measure lies in one bar
        std::int64_t bar = 0;  // whole: the bar
        std::int32_t base = 0; // whole: the measure's start in it (i3 units)
    };
    const Found& find(std::uint32_t time) const;
    BarPlace place(std::uint32_t time) const;
    // `time` in the whole measure `f`.
    BarPlace inwhole(const Found& f, std::uint32_t time) const
    {
        return {f.bar, std::int32_t(f.base + scaled(time - f.measure.start))};
    }
    // Units after a measure's start in i3 units, exactly: long measures
    // reach far past 16 bits.
    std::int64_t scaled(std::uint64_t units) const
    {
        return std::int64_t(sngformat::unitsperbeat) * std::int64_t(units) / unitsperbeat_;
    }

    tempomap::MeasureTable measures_;
    mutable Found last_;
    int unitsperbeat_;
    std::vector<Run> runs_;
    bool grouped_;
};

} // namespace sngconv
