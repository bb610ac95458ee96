// Measure lookups of a tempo map with many time-signature changes: the table
// against the walk from measure 0 that each lookup would otherwise make.
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/fileio.h"
#include "tempomap/tempomap.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"

namespace {

using testsupport::Smf;
using testsupport::Track;

// Units per quarter; a 4/4 measure is 4 x 96 = 384 units.
constexpr int upb = 96;

// A conductor track with `changes` time signatures, one every one to four
// measures, some of them in the middle of a measure; and the song's length.
struct Song {
    std::string name;
    std::uint32_t length = 0;
};

// The fixed seed gives the same map on every run. The directory is static because Mapped opens the
// file by name after this function has returned.
Song writesong(int changes)
{
    static const testsupport::TempDir dir;
    std::mt19937 random(1);
    Track track;
    std::uint32_t time = 0;
    const int numerators[] = {2, 3, 4, 5, 7};
    for (int i = 0; i < changes; ++i) {
        // Counts 4/4 measures whatever signature is in force: under 3/4 (288 units) a change 384
        // units later cuts the second measure to 96, even without the extra 100.
        const std::uint32_t delta = (1 + random() % 4) * 4 * upb + (random() % 5 == 0 ? 100 : 0);
        track.timesig(i ? delta : 0, numerators[random() % 5], 2);
        time += i ? delta : 0;
    }
    track.end(4 * upb);
    Song s;
    s.name = dir.write("map" + std::to_string(changes) + ".mid", Smf(1, upb).track(track).bytes());
    s.length = time + 4 * upb;
    return s;
}

// The song's tempo map, read.
struct Mapped {
    explicit Mapped(int changes)
        : song(writesong(changes)), file(platform::openfile(song.name.c_str(), "rb")), map(song.name.c_str(), file.get())
    {
        map.read();
    }
    // The order matters: members are initialized as declared, so the name exists before the file
    // is opened and the stream before the map borrows it.
    Song song;
    platform::FilePtr file;
    tempomap::TempoMap map;
};

// The lookup as a walk from measure 0, for comparison.
std::int64_t walkmeasureof(const tempomap::TempoMap& map, std::uint32_t time)
{
    int numerator = 4, denominator = 4;
    // 64 bits, so that adding a measure length to a 32-bit time cannot wrap.
    std::uint64_t start = 0;
    std::int64_t measure = 0;
    std::ptrdiff_t i = 0;
    while (start <= time) {
        const tempomap::TactChange* next = map.tactchange(i);
        // Takes the change without moving the start, then looks again with the new signature.
        if (next && next->time_ == start) {
            numerator = next->numerator_;
            denominator = next->denominator_;
            ++i;
            continue;
        }
        const std::uint64_t len = std::uint64_t(map.tactlength(numerator, denominator));
        if (start + len > time)
            break;
        ++measure;
        // A change inside this measure cuts it, and the next start falls exactly on the change, as
        // the equality test above needs.
        start = next && start + len > next->time_ ? next->time_ : start + len;
    }
    return measure;
}

template <bool Table>
void BM_MeasureOf(benchmark::State& state)
{
    const Mapped mapped(int(state.range(0)));
    const Song& song = mapped.song;
    const tempomap::TempoMap& map = mapped.map;
    std::mt19937 random(2);
    std::vector<std::uint32_t> times(4096);
    // Drawn before the timed loop to keep the generator's cost out of it; the fixed seed gives
    // table and walk the same times for equal arguments.
    for (auto& t : times)
        t = random() % song.length;
    std::size_t k = 0;
    for (auto _ : state) {
        const std::uint32_t t = times[k++ % times.size()];
        benchmark::DoNotOptimize(Table ? map.measureof(t) : walkmeasureof(map, t));
    }
    state.SetItemsProcessed(state.iterations());
    // The changes kept, which can be fewer than the argument: addtact() drops one that repeats the
    // signature in force.
    state.counters["changes"] = double(map.tactcount());
    state.counters["measures"] = double(map.measureof(song.length));
}
BENCHMARK_TEMPLATE(BM_MeasureOf, true)->Name("BM_MeasureOf/table")->Arg(100)->Arg(5000);
BENCHMARK_TEMPLATE(BM_MeasureOf, false)->Name("BM_MeasureOf/walk")->Arg(100)->Arg(5000);

void BM_MeasureStartAndLength(benchmark::State& state)
{
    const Mapped mapped(int(state.range(0)));
    const tempomap::TempoMap& map = mapped.map;
    // This lookup also builds the table, so the timed loop finds it ready. One is added because
    // measures count from 0.
    const std::int64_t measures = map.measureof(mapped.song.length) + 1;
    std::int64_t m = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.measurestart(m));
        benchmark::DoNotOptimize(map.measurelength(m));
        m = (m + 1) % measures;
    }
    // One item is a start and length pair, thus two lookups.
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MeasureStartAndLength)->Arg(5000);

} // namespace
