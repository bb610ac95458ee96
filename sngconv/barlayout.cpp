/*
 * Maps times in a song to numbered bars, and bar numbers back to a length and a meter. The
 * constructor turns each run of equal measures into a run of bars, kept one to one, split into
 * several or grouped several to a bar, and numbers the bars on from the run before. place() goes
 * from a time to a bar through the one-entry cache of find(); length() and meter() go from a bar
 * to its run through findbar(). Both searches rely on runs in ascending order, the first one
 * starting at measure 0 and bar 0.
 */
#include "sngconv/barlayout.h"

#include <algorithm>
#include <limits>

#include "sngconv/conversion.h"
#include "sngconv/trackbuffer.h"

namespace sngconv {

namespace {

// Doubles as the count of a run without end and as the ceiling of the saturating helpers.
constexpr std::int64_t endless = std::numeric_limits<std::int64_t>::max();
constexpr int sixteenthsperbeat = 4;

bool hascode(int numerator, int denominator)
{
    return (denominator == 4 || denominator == 8 || denominator == 16) && numerator >= 1 && numerator <= longestbar;
}

// Bar numbers of measures far out saturate instead of wrapping.
std::int64_t saturatedproduct(std::int64_t a, std::int64_t b)
{
    // Dividing first avoids the signed overflow that a * b could cause; neither factor may be
    // negative.
    return b != 0 && a > endless / b ? endless : a * b;
}

std::int64_t saturatedsum(std::int64_t a, std::int64_t b)
{
    return b > endless - a ? endless : a + b;
}

// The sizes of the bars a split measure of `total` sixteenths makes, as
// equal as possible, the larger first.
struct Split {
    std::int64_t bars;
    std::int64_t base;  // sixteenths of the smaller bars
    std::int64_t extra; // the first `extra` bars have one more
    std::int64_t size(std::int64_t j) const { return base + (j < extra ? 1 : 0); }
    std::int64_t startof(std::int64_t j) const { return j * base + std::min(j, extra); }
    std::int64_t barholding(std::int64_t sixteenth) const
    {
        // The larger bars hold the first `large` sixteenths. With bars 3, base 11 and extra 1 the
        // bars start at 0, 12 and 23, so sixteenth 23 gives 1 + 11 / 11 = 2.
        const std::int64_t large = extra * (base + 1);
        const std::int64_t j = sixteenth < large ? sixteenth / (base + 1) : extra + (sixteenth - large) / base;
        // A measure rounded down is a little longer than its bars; what lies past their end
        // belongs to the last one.
        return std::min(j, bars - 1);
    }
};

Split splitof(std::int64_t total)
{
    // The fewest bars that hold total. It must be at least 1, as 0 would give no bars and a
    // division by zero.
    const std::int64_t bars = (total + longestbar - 1) / longestbar;
    return Split{bars, total / bars, total % bars};
}

} // namespace

// Keeps the measure's own denominator if the bar is a whole number of its beats, else takes the
// first of 4, 8 and 16 that fits: 12 sixteenths over 8 stay 6/8, but 6 sixteenths over 4 become
// 3/8.
Meter barmeter(int sixteenths, int denominator)
{
    if ((denominator == 4 || denominator == 8 || denominator == 16) && sixteenths * denominator % 16 == 0)
        return {sixteenths * denominator / 16, denominator};
    if (sixteenths % 4 == 0)
        return {sixteenths / 4, 4};
    if (sixteenths % 2 == 0)
        return {sixteenths / 2, 8};
    return {sixteenths, 16};
}

BarLayout::BarLayout(const tempomap::MeasureTable& measures, int unitsperbeat, bool group)
    : measures_(measures), unitsperbeat_(unitsperbeat), grouped_(false)
{
    runs_.reserve(measures_.runs().size());
    std::int64_t bar = 0;
    for (const tempomap::MeasureRun& m : measures_.runs()) {
        Run run{m.first, m.count, m.start, bar, Kind::coded, m.numerator, m.denominator, 0, 0, 1, false};
        const std::int64_t length = m.length; // units
        if (unitsperbeat <= 0) {
            // No lengths: all of time is one measure.
        } else if (!m.cut && hascode(m.numerator, m.denominator)
                   && std::int64_t(sngformat::unitsperbeat) * sixteenthsperbeat * m.numerator
                          <= std::int64_t(longestcodedmeasure) * m.denominator) {
            run.codedlength = toi3units(std::uint32_t(length), unitsperbeat);
            run.sixteenths = longestbar * m.numerator / m.denominator;
        } else {
            // Whole sixteenths, halves rounded up, at least one.
            const std::int64_t twice = 2 * sixteenthsperbeat * length;
            // With 480 units a beat, 540 units are 4.5 sixteenths: (4320 + 480) / 960 gives 5, and
            // `rounded` is set.
            const std::int64_t total = std::max<std::int64_t>(1, (twice + unitsperbeat) / (2 * unitsperbeat));
            run.kind = Kind::split;
            run.rounded = sixteenthsperbeat * length % unitsperbeat != 0;
            run.sixteenths = int(std::min<std::int64_t>(total, std::numeric_limits<int>::max()));
            run.perbar = splitof(total).bars;
        }
        // Only measures of exact length can share a bar: one that is cut, rounded or spread over
        // several bars stays as it is.
        const bool regular = !m.cut && (run.kind == Kind::coded || (run.perbar == 1 && !run.rounded));
        if (group && unitsperbeat > 0 && regular && run.sixteenths <= longestgroupedmeasure) {
            run.kind = Kind::grouped;
            run.perbar = longestbar / run.sixteenths;
            grouped_ = true;
        }
        runs_.push_back(run);
        // The running total keeps firstbar in ascending order, as the binary search in findbar()
        // needs.
        bar = saturatedsum(bar, barcount(run));
    }
}

// Grouping is the fallback: it is used only if the song's end falls beyond the stored measures in
// the plain layout. A null songend skips the check and gives the plain layout.
BarLayout BarLayout::forsong(const tempomap::MeasureTable& measures, int unitsperbeat, const std::uint32_t* songend)
{
    BarLayout plain(measures, unitsperbeat, false);
    if (songend && plain.at(*songend).bar >= std::int64_t(TrackBuffer::storedmeasures))
        return BarLayout(measures, unitsperbeat, true);
    return plain;
}

std::int64_t BarLayout::barcount(const Run& run) const
{
    // Returning early also keeps the rounding up for grouped runs from overflowing. That rounding
    // counts a last, partly filled bar: 10 measures at 4 a bar make 3 bars.
    if (run.count == endless)
        return endless;
    switch (run.kind) {
    case Kind::coded: return run.count;
    case Kind::split: return saturatedproduct(run.count, run.perbar);
    case Kind::grouped: return (run.count + run.perbar - 1) / run.perbar;
    }
    return run.count;
}

// The result refers to the cache, which a later call for another measure overwrites. Because this
// const method writes to it, threads must not share a layout without a lock.
const BarLayout::Found& BarLayout::find(std::uint32_t time) const
{
    // Past the measure's end or before its start (wrapping) both miss, and
    // nothing is kept before the first look.
    if (time - last_.measure.start < last_.span)
        return last_;
    last_.measure = measures_.at(time);
    const tempomap::MeasureInfo& m = last_.measure;
    // A length of zero or less gives span 0, so such a measure is looked up anew each time.
    last_.span = std::uint64_t(std::max<std::int32_t>(m.length, 0));
    const std::int64_t number = m.number;
    auto it = std::partition_point(runs_.begin(), runs_.end(), [number](const Run& r) { return r.first <= number; });
    last_.run = std::size_t(it - runs_.begin()) - 1; // the first run holds measure 0
    const Run& run = runs_[last_.run];
    const std::int64_t index = number - run.first;
    last_.whole = unitsperbeat_ > 0 && run.kind != Kind::split;
    last_.bar = run.kind == Kind::grouped ? run.firstbar + index / run.perbar : run.firstbar + index;
    // Where the measure begins within its shared bar: at 4 measures of 3 sixteenths a bar, index 6
    // lies in the run's second bar, 2 * 3 = 6 sixteenths in.
    last_.base = run.kind == Kind::grouped ? std::int32_t(index % run.perbar * i3unitspersixteenth * run.sixteenths) : 0;
    return last_;
}

BarPlace BarLayout::place(std::uint32_t time) const
{
    const Found& found = find(time);
    const tempomap::MeasureInfo& m = found.measure;
    if (found.whole)
        return inwhole(found, time);
    const Run& run = runs_[found.run];
    if (unitsperbeat_ <= 0)
        return {run.firstbar, 0};
    const std::int64_t index = m.number - run.first;
    const std::int64_t pos = scaled(time - m.start);
    const Split split = splitof(run.sixteenths);
    // Whole sixteenths choose the bar, but the position returned is taken from pos itself, so that
    // finer timing is kept.
    const std::int64_t j = split.barholding(pos / i3unitspersixteenth);
    const std::int64_t bar = saturatedsum(run.firstbar, saturatedsum(saturatedproduct(index, run.perbar), j));
    return {bar, std::int32_t(pos - i3unitspersixteenth * split.startof(j))};
}

BarLayout::InRun BarLayout::findbar(std::int64_t bar) const
{
    // A negative number counts as bar 0. The first run starts there, so the search passes at least
    // one run and it - 1 is valid.
    bar = std::max<std::int64_t>(bar, 0);
    auto it = std::partition_point(runs_.begin(), runs_.end(), [bar](const Run& r) { return r.firstbar <= bar; });
    const Run& run = *(it - 1);
    return {&run, bar - run.firstbar};
}

std::int32_t BarLayout::length(std::int64_t bar) const
{
    const InRun in = findbar(bar);
    const Run& run = *in.run;
    switch (run.kind) {
    case Kind::coded: return run.codedlength;
    case Kind::split: return std::int32_t(i3unitspersixteenth * splitof(run.sixteenths).size(in.index % run.perbar));
    case Kind::grouped: {
        // The last bar of a grouped run holds only the measures left: of 10 at 4 a bar, index 2
        // has min(4, 10 - 8) = 2.
        const std::int64_t held = std::min(run.perbar, run.count - in.index * run.perbar);
        return std::int32_t(i3unitspersixteenth * run.sixteenths * held);
    }
    }
    return run.codedlength;
}

Meter BarLayout::meter(std::int64_t bar) const
{
    const InRun in = findbar(bar);
    const Run& run = *in.run;
    switch (run.kind) {
    case Kind::coded: return {run.numerator, run.denominator};
    // Takes the bar's size from the same split as length(), so that meter and length agree.
    case Kind::split: return barmeter(int(splitof(run.sixteenths).size(in.index % run.perbar)), run.denominator);
    case Kind::grouped: {
        const std::int64_t held = std::min(run.perbar, run.count - in.index * run.perbar);
        return barmeter(int(run.sixteenths * held), run.denominator);
    }
    }
    return {run.numerator, run.denominator};
}

std::int64_t BarLayout::roundedcount(std::uint32_t time) const
{
    std::int64_t count = 0;
    // Runs before this measure count in full, the run that holds it only up to and including it:
    // with first 4, count 10 and last 6 that is 3.
    const std::int64_t last = measures_.at(time).number;
    for (const Run& run : runs_)
        if (run.start <= time && run.kind == Kind::split && run.rounded)
            count = saturatedsum(count, std::min(run.count, last - run.first + 1));
    return count;
}

bool BarLayout::roundedby(std::uint32_t time) const
{
    return roundedcount(time) > 0;
}

} // namespace sngconv
