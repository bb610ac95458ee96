#include "tempomap/measuretable.h"

#include <algorithm>
#include <limits>

namespace tempomap {

namespace {
constexpr std::int64_t endless = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t farthest = std::numeric_limits<std::uint64_t>::max();
} // namespace

void MeasureTable::reserve(std::size_t tactcount)
{
    runs_.reserve(2 * tactcount + 1);
}

void MeasureTable::build(const std::vector<TactChange>& tacts, int unitsperbeat) noexcept
{
    runs_.clear();
    std::int16_t numerator = 4, denominator = 4;
    std::uint64_t start = 0;
    std::int64_t measure = 0;
    std::size_t i = 0;
    for (;;) {
        while (i < tacts.size() && tacts[i].time_ <= start) {
            numerator = tacts[i].numerator_;
            denominator = tacts[i].denominator_;
            ++i;
        }
        // The next change that changes something: of the changes at one
        // time the last counts, and one that restates the signature in force
        // is none.
        while (i < tacts.size()) {
            std::size_t last = i;
            while (last + 1 < tacts.size() && tacts[last + 1].time_ == tacts[i].time_)
                ++last;
            if (tacts[last].numerator_ != numerator || tacts[last].denominator_ != denominator)
                break;
            i = last + 1;
        }
        const std::int32_t length = tactlength(unitsperbeat, numerator, denominator);
        MeasureRun run{measure, endless, start, length, numerator, denominator, false};
        if (length <= 0 || i == tacts.size()) {
            runs_.push_back(run); // the last run goes on for ever
            return;
        }
        const std::uint64_t change = tacts[i].time_; // later than start
        if (start + std::uint64_t(length) > change) {
            // Cut short by the change: one measure up to the change's time.
            run.count = 1;
            run.length = std::int32_t(change - start);
            run.cut = true;
            start = change;
        } else {
            run.count = std::int64_t((change - start) / std::uint64_t(length));
            start += std::uint64_t(run.count) * std::uint64_t(length);
        }
        measure += run.count;
        runs_.push_back(run); // within the reserved room: 2 runs per change at most
    }
}

MeasureInfo MeasureTable::info(const MeasureRun& run, std::int64_t offset) const noexcept
{
    MeasureInfo m;
    m.number = run.first + offset;
    m.length = run.length;
    m.numerator = run.numerator;
    m.denominator = run.denominator;
    m.cut = run.cut;
    m.start = run.start;
    if (run.length > 0 && offset > 0) {
        const std::uint64_t len = std::uint64_t(run.length);
        const std::uint64_t steps = std::uint64_t(offset);
        m.start = steps > (farthest - run.start) / len ? farthest : run.start + steps * len;
    }
    return m;
}

MeasureInfo MeasureTable::at(std::uint32_t time) const noexcept
{
    if (runs_.empty())
        return MeasureInfo{};
    // The runs lie end to end from time 0, and the last goes on for ever:
    // `time` lies in the last run that starts at or before it.
    auto run = std::partition_point(runs_.begin(), runs_.end(), [time](const MeasureRun& r) { return r.start <= time; }) - 1;
    std::int64_t offset = 0;
    if (run->length > 0 && time > run->start)
        offset = std::int64_t((time - run->start) / std::uint64_t(run->length));
    return info(*run, std::min(offset, run->count - 1));
}

MeasureInfo MeasureTable::measure(std::int64_t number) const noexcept
{
    if (runs_.empty())
        return MeasureInfo{};
    number = std::max<std::int64_t>(number, 0);
    auto run = std::partition_point(runs_.begin(), runs_.end(), [number](const MeasureRun& r) { return r.first <= number; }) - 1;
    MeasureInfo m = info(*run, run->length > 0 ? number - run->first : 0);
    m.number = number;
    return m;
}

} // namespace tempomap
