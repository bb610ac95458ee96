#include "tempomap/tempomap.h"

#include <algorithm>
#include <limits>
#include <new>

namespace tempomap {

namespace {

// Controllers, pressure and pitch bend are of no interest here: they go to
// the empty rawevent() instead of being parsed into their callbacks.
constexpr std::uint16_t mapoptions = smfkit::option::rawpolypressure | smfkit::option::rawcontrol
                                   | smfkit::option::rawchannelpressure | smfkit::option::rawpitchbend;

} // namespace

TempoMap::TempoMap(const char* filename, std::FILE* file) : smfkit::MidiReader(filename, file, smfkit::modewhole)
{
    options_ = mapoptions;
    makeroom();
}

TempoMap::TempoMap(const smfkit::FileImage& image, const char* filename)
    : smfkit::MidiReader(image, smfkit::modewhole, filename)
{
    options_ = mapoptions;
    makeroom();
}

// Room for the measures of a file without time signatures, which addtact()
// never makes room for: the table is then made on the first lookup, where it
// cannot fail.
void TempoMap::makeroom()
{
    table_.reserve(0);
}

// ---- Reading -------------------------------------------------------------------

void TempoMap::trackstart(int track, std::int32_t, int)
{
    if (track > 1)
        stoptrack_ = true; // only the first track chunk holds the map
}

void TempoMap::trackend(int)
{
    lengthunits_ = std::max(lengthunits_, std::uint32_t(time_));
    lengthms_ = std::max(lengthms_, std::uint32_t(ms_));
}

void TempoMap::timesignature(int numerator, int denominator, int, int)
{
    addtact(std::uint32_t(time_), numerator, denominator);
}

void TempoMap::tempo(std::int32_t msperbeat)
{
    addtempo(std::uint32_t(time_), std::uint32_t(msperbeat));
}

// ---- The changes -----------------------------------------------------------------

int TempoMap::addtempo(std::uint32_t time, std::uint32_t msperbeat)
{
    try {
        tempos_.push_back(TempoChange{time, msperbeat});
    } catch (const std::bad_alloc&) {
        return 0;
    }
    return 1;
}

int TempoMap::addtact(std::uint32_t time, int numerator, int denominator)
{
    // Stored in 16 bits, as the file's 2^dd denominators are: 2^15 and above
    // come out as 0 or negative there.
    const TactChange change{time, std::int16_t(numerator), std::int16_t(denominator)};
    if (!validtact(unitsperbeat_, change.numerator_, change.denominator_)) {
        warning("invalid time signature ignored");
        return 0;
    }
    // At one time only the last change counts.
    while (!tacts_.empty() && tacts_.back().time_ == time) {
        tacts_.pop_back();
        tablestale_ = true;
    }
    // A change that restates the signature in force is none (at the very
    // start nothing is in force yet: it is kept there).
    const TactChange before = tacts_.empty() ? TactChange{} : tacts_.back();
    if (time > 0 && before.numerator_ == change.numerator_ && before.denominator_ == change.denominator_)
        return 1;
    try {
        tacts_.push_back(change);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    try {
        table_.reserve(tacts_.size()); // so that making the table cannot fail
    } catch (const std::bad_alloc&) {
        tacts_.pop_back();
        return 0;
    }
    tablestale_ = true;
    return 1;
}

const TempoChange* TempoMap::tempochange(std::ptrdiff_t i) const
{
    return i >= 0 && i < tempocount() ? &tempos_[std::size_t(i)] : nullptr;
}

const TactChange* TempoMap::tactchange(std::ptrdiff_t i) const
{
    return i >= 0 && i < tactcount() ? &tacts_[std::size_t(i)] : nullptr;
}

std::int32_t TempoMap::tactlength(int numerator, int denominator) const
{
    return tempomap::tactlength(unitsperbeat_, numerator, denominator);
}

// ---- Measures ----------------------------------------------------------------------

const MeasureTable& TempoMap::table() const
{
    if (tablestale_ || tableupb_ != unitsperbeat_) {
        table_.build(tacts_, unitsperbeat_);
        tableupb_ = unitsperbeat_;
        tablestale_ = false;
    }
    return table_;
}

std::uint32_t TempoMap::measureat(std::uint32_t time, std::int64_t* measure, int* numerator, int* denominator) const
{
    const MeasureInfo m = table().at(time);
    if (measure)
        *measure = m.number;
    if (numerator)
        *numerator = m.numerator;
    if (denominator)
        *denominator = m.denominator;
    return std::uint32_t(m.start); // at or before `time`
}

std::int64_t TempoMap::measureof(std::uint32_t time) const
{
    return table().at(time).number;
}

std::uint64_t TempoMap::measurestart(std::int64_t measure) const
{
    return table().measure(measure).start;
}

std::int32_t TempoMap::measurelength(std::int64_t measure) const
{
    return table().measure(measure).length;
}

MeasureInfo TempoMap::measure(std::int64_t measure) const
{
    return table().measure(measure);
}

std::uint64_t TempoMap::nextmeasure(std::uint32_t time) const
{
    return measurestart(measureof(time) + 1);
}

// ---- Tempo ---------------------------------------------------------------------------

std::uint32_t TempoMap::tempoat(std::uint32_t time) const
{
    std::uint32_t msperbeat = smfkit::defaultmsperbeat;
    for (const TempoChange& c : tempos_)
        if (c.time_ <= time)
            msperbeat = c.msperbeat_;
    return msperbeat;
}

void TempoMap::tactat(std::uint32_t time, int* numerator, int* denominator) const
{
    int n = 4, d = 4;
    for (const TactChange& c : tacts_)
        if (c.time_ <= time) {
            n = c.numerator_;
            d = c.denominator_;
        }
    if (numerator)
        *numerator = n;
    if (denominator)
        *denominator = d;
}

namespace {

constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();

// a + units x msperbeat, saturating (microseconds x units per beat / 1000).
std::uint64_t addproduct(std::uint64_t a, std::uint64_t units, std::uint64_t msperbeat)
{
    if (msperbeat != 0 && units > (most - a) / msperbeat)
        return most;
    return a + units * msperbeat;
}

} // namespace

// Both walk the tempo changes in the order they were read; a change whose
// time lies before the one before it takes effect at that earlier change.
// Time is counted exactly, as units x microseconds per beat, and divided by
// units per beat x 1000 once at the end, as the reader's own arithmetic
// carries its remainder.
std::uint32_t TempoMap::unitstoms(std::uint32_t units) const
{
    if (unitsperbeat_ <= 0)
        return 0;
    std::uint64_t exact = 0;
    std::uint32_t pos = 0, msperbeat = smfkit::defaultmsperbeat;
    for (const TempoChange& c : tempos_) {
        const std::uint32_t at = std::max(pos, c.time_);
        if (at >= units)
            break;
        exact = addproduct(exact, at - pos, msperbeat);
        pos = at;
        msperbeat = c.msperbeat_;
    }
    exact = addproduct(exact, units - pos, msperbeat);
    const std::uint64_t ms = exact / (std::uint64_t(unitsperbeat_) * 1000);
    return ms > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(ms);
}

std::uint32_t TempoMap::mstounits(std::uint32_t ms) const
{
    if (unitsperbeat_ <= 0)
        return 0;
    // The last unit whose exact time lies below ms + 1 milliseconds.
    const std::uint64_t limit = (std::uint64_t(ms) + 1) * std::uint64_t(unitsperbeat_) * 1000 - 1;
    std::uint64_t exact = 0;
    std::uint32_t pos = 0, msperbeat = smfkit::defaultmsperbeat;
    auto within = [&](std::uint64_t end) -> std::uint64_t {
        return msperbeat == 0 ? end : std::min<std::uint64_t>(end, pos + (limit - exact) / msperbeat);
    };
    for (const TempoChange& c : tempos_) {
        const std::uint32_t at = std::max(pos, c.time_);
        if (addproduct(exact, at - pos, msperbeat) > limit)
            return std::uint32_t(within(at));
        exact = addproduct(exact, at - pos, msperbeat);
        pos = at;
        msperbeat = c.msperbeat_;
    }
    return std::uint32_t(within(0xFFFFFFFFu));
}

// ---- Listings -------------------------------------------------------------------------

const char* TempoMap::shownname() const
{
    return filename_ ? filename_ : "";
}

void TempoMap::dumptempos(std::FILE* out) const
{
    std::fprintf(out, "tempo changes of %s:\n", shownname());
    for (const TempoChange& c : tempos_)
        std::fprintf(out, "U%04lld   beats/min:%lld    microsec/beat:%llu\n", (long long)c.time_,
                     (long long)(c.msperbeat_ ? 60000000u / c.msperbeat_ : 0), (unsigned long long)c.msperbeat_);
}

void TempoMap::dumptacts(std::FILE* out) const
{
    std::fprintf(out, "time signatures of %s:\n", shownname());
    for (const TactChange& c : tacts_)
        std::fprintf(out, "U%04lld   tact: %d/%d\n", (long long)c.time_, c.numerator_, c.denominator_);
}

void TempoMap::dumpmeasures(std::FILE* out) const
{
    std::fprintf(out, "measures of %s:\n", shownname());
    std::uint64_t previous = 0;
    for (std::int64_t n = 0; previous < lengthunits_; ++n) {
        const std::uint64_t start = measurestart(n);
        std::int64_t measure = 0;
        int numerator = 0, denominator = 0;
        if (start > 0xFFFFFFFFu || measureat(std::uint32_t(start), &measure, &numerator, &denominator) != start
            || measure != n) {
            std::fprintf(out, "error: can't get info about measure %lld\n", (long long)n);
            return;
        }
        std::fprintf(out, "M%03lld    at unit %llu   tact %d/%d\n", (long long)n, (unsigned long long)start, numerator,
                     denominator);
        previous = start;
    }
}

} // namespace tempomap
