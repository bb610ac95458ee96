// The measures of a song, from its time-signature changes.
//
// Measures are laid out by a walk from time 0 in 4/4: at a measure's start
// the changes at exactly that time come into force (the later of two at one
// time wins); the measure is one measure length long, unless the next change
// comes earlier, in which case the next measure starts at that change (the
// change cuts the measure short). Which measure a time falls in is decided by
// the same walk, measure by measure: the first measure whose full length
// reaches past the time. So the times after a cut, up to the full length of
// the cut measure, still belong to the cut measure.
//
// Between two changes the measures are regular, so the table holds one row
// per run of regular measures (and one per cut measure), at most two per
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
    std::int32_t length = 0;  // full length of the time signature in force
    std::int16_t numerator = 4;
    std::int16_t denominator = 4;
};

class MeasureTable {
public:
    // Room for the rows of `tactcount` changes, so that build() never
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

    std::size_t rows() const noexcept { return rows_.size(); }

private:
    struct Row {
        std::int64_t first;  // first measure of the run
        std::int64_t count;  // measures in the run
        std::uint64_t start; // start of the first
        std::uint64_t reach; // furthest full-length end of any measure up to the run's last
        std::int32_t length;
        std::int16_t numerator;
        std::int16_t denominator;
    };
    MeasureInfo info(const Row& row, std::int64_t offset) const noexcept;

    std::vector<Row> rows_;
};

} // namespace tempomap
