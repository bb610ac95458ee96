#include "tempomap/measuretable.h"

#include <algorithm>
#include <limits>

namespace tempomap {

namespace {
constexpr std::int64_t endless = std::numeric_limits<std::int64_t>::max();
constexpr std::uint64_t farthest = std::numeric_limits<std::uint64_t>::max();
}

void MeasureTable::reserve(std::size_t tactcount)
{
    rows_.reserve(2 * tactcount + 1);
}

void MeasureTable::build(const std::vector<TactChange>& tacts, int unitsperbeat) noexcept
{
    rows_.clear();
    std::int16_t numerator = 4, denominator = 4;
    std::uint64_t start = 0;
    std::uint64_t reach = 0;
    std::int64_t measure = 0;
    std::size_t i = 0;
    for (;;) {
        while (i < tacts.size() && tacts[i].time_ == start) {
            numerator = tacts[i].numerator_;
            denominator = tacts[i].denominator_;
            ++i;
        }
        const std::int32_t length = tactlength(unitsperbeat, numerator, denominator);
        Row row{measure, endless, start, farthest, length, numerator, denominator};
        if (length <= 0 || i == tacts.size()) {
            rows_.push_back(row); // the last run goes on for ever
            return;
        }
        const std::uint64_t next = tacts[i].time_;
        if (start + std::uint64_t(length) > next) {
            // Cut short by the change (or sent back to it, should the file's
            // times run backwards): one measure, then the change's time.
            row.count = 1;
            start = next;
        } else {
            row.count = std::int64_t((next - start) / std::uint64_t(length));
            start += std::uint64_t(row.count) * std::uint64_t(length);
        }
        reach = std::max(reach, row.start + std::uint64_t(row.count) * std::uint64_t(length));
        row.reach = reach;
        measure += row.count;
        rows_.push_back(row); // within the reserved room: 2 rows per change at most
    }
}

MeasureInfo MeasureTable::info(const Row& row, std::int64_t offset) const noexcept
{
    MeasureInfo m;
    m.number = row.first + offset;
    m.length = row.length;
    m.numerator = row.numerator;
    m.denominator = row.denominator;
    m.start = row.start;
    if (row.length > 0 && offset > 0) {
        const std::uint64_t len = std::uint64_t(row.length);
        const std::uint64_t steps = std::uint64_t(offset);
        m.start = steps > (farthest - row.start) / len ? farthest : row.start + steps * len;
    }
    return m;
}

MeasureInfo MeasureTable::at(std::uint32_t time) const noexcept
{
    if (rows_.empty())
        return MeasureInfo{};
    // The walk stops at the first measure whose full length reaches past
    // `time`; `reach` only grows, so that measure is in the first row whose
    // reach does. Every measure before it ends at or before `time`, so the
    // row starts at or before it.
    auto row = std::partition_point(rows_.begin(), rows_.end(), [time](const Row& r) { return r.reach <= time; });
    if (row == rows_.end())
        row = rows_.end() - 1; // cannot happen: the last row reaches for ever
    std::int64_t offset = 0;
    if (row->length > 0 && time > row->start)
        offset = std::int64_t((time - row->start) / std::uint64_t(row->length));
    return info(*row, std::min(offset, row->count - 1));
}

MeasureInfo MeasureTable::measure(std::int64_t number) const noexcept
{
    if (rows_.empty())
        return MeasureInfo{};
    number = std::max<std::int64_t>(number, 0);
    auto row = std::partition_point(rows_.begin(), rows_.end(), [number](const Row& r) { return r.first <= number; }) - 1;
    MeasureInfo m = info(*row, row->length > 0 ? number - row->first : 0);
    m.number = number;
    return m;
}

} // namespace tempomap
