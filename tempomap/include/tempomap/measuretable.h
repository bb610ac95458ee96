// The measures of a song, from its time-signature changes.
//
// Measures are laid out by a walk from time 0 in 4/4: at a measure's start
// the changes at that time (or, should times run backwards, before it) come
// into force, the last of them winning; the measure is one measure length
// long, unless the next change comes earlier, in which case the measure is
// cut short and the next one starts at that change. A change that restates
// the time signature in force changes nothing and cuts no measure. Every
// time belongs to the measure that holds it: from its start up to, not
// including, its end (for a cut measure, the change that cut it).
//
// Between two changes the measures are regular, so the table holds one run
// per stretch of regular measures and one per cut measure, at most two per
// change plus one, and answers every lookup by a binary search instead of
// walking from measure 0. Starts are 64-bit, so the walk ends for every time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tempomap/changes.h"

namespace tempomap {

struct MeasureInfo {
    std::int64_t number = 0;  // from 0
    std::uint64_t start = 0;  // units
    std::int32_t length = 0;  // units the measure really has (a cut measure ends at its change)
    std::int16_t numerator = 4;
    std::int16_t denominator = 4;
    bool cut = false;         // shorter than its time signature: a change came first
};

// Measures first .. first + count - 1, all alike: each `length` units long,
// the first at `start`. The last run of a table goes on for ever.
struct MeasureRun {
    std::int64_t first;
    std::int64_t count;
    std::uint64_t start;
    std::int32_t length;
    std::int16_t numerator;
    std::int16_t denominator;
    bool cut; // a single measure cut short by the next run's change
};

class MeasureTable {
public:
    // Room for the runs of `tactcount` changes, so that build() never
    // allocates. Throws std::bad_alloc.
    void reserve(std::size_t tactcount);

    // Lays out the measures of the changes (in file order, each valid for
    // `unitsperbeat`, see validtact). Needs reserve(tacts.size()) first. With
    // unitsperbeat 0 or below there are no measure lengths, and all of time
    // is one endless measure 0.
    void build(const std::vector<TactChange>& tacts, int unitsperbeat) noexcept;

    // The measure that contains `time`.
    MeasureInfo at(std::uint32_t time) const noexcept;
    // Measure `number`; numbers below 0 give measure 0. A start beyond 64
    // bits saturates.
    MeasureInfo measure(std::int64_t number) const noexcept;

    // The runs in order of their measures; never empty after build().
    const std::vector<MeasureRun>& runs() const noexcept { return runs_; }
    std::size_t rows() const noexcept { return runs_.size(); }

private:
    MeasureInfo info(const MeasureRun& run, std::int64_t offset) const noexcept;

    std::vector<MeasureRun> runs_;
};

} // namespace tempomap
