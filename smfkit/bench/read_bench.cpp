// Reading a file of many events spread over several tracks, single-track and
// merged, through the 1024-byte window. The time per event should not grow
// with the size of the file, and should grow at most linearly with the
// number of tracks for merged reading (the next track is chosen by a scan).
#include <string>

#include <benchmark/benchmark.h>

#include "smfkit/mergereader.h"
#include "smfkit/midireader.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"

namespace {

using testsupport::Smf;
using testsupport::Track;

// Notes with running status, a controller and a pitch bend now and then, in
// `tracks` tracks whose events interleave in time.
std::string writesong(const testsupport::TempDir& dir, long events, int tracks)
{
    Smf smf(1, 480);
    Track conductor = Track().tempo(0, 500000).timesig(0, 4, 2).end();
    smf.track(conductor);
    const long pertrack = events / tracks;
    for (int t = 0; t < tracks; ++t) {
        Track track;
        const int channel = t % 16;
        track.program(0, channel, t).noteon(static_cast<std::uint32_t>(t), channel, 60, 100);
        for (long i = 1; i < pertrack; ++i) {
            if (i % 50 == 0)
                track.control(10, channel, 7, static_cast<int>(i % 128));
            else if (i % 7 == 0)
                track.pitchbend(10, channel, static_cast<int>(i % 16384));
            else
                track.running(10, {static_cast<int>(40 + i % 40), i % 2 ? 0 : 90});
        }
        smf.track(track.end());
    }
    return dir.write("bench.mid", smf.bytes());
}

struct Counter : smfkit::MidiMergeReader {
    using MidiMergeReader::MidiMergeReader;
    long n = 0;
    void noteon(int, int, int) override { ++n; }
    void noteoff(int, int, int) override { ++n; }
    void pitchbend(int, int) override { ++n; }
    void control(int, int, int) override { ++n; }
};

struct SingleCounter : smfkit::MidiReader {
    using MidiReader::MidiReader;
    long n = 0;
    void noteon(int, int, int) override { ++n; }
    void noteoff(int, int, int) override { ++n; }
    void pitchbend(int, int) override { ++n; }
    void control(int, int, int) override { ++n; }
};

template <class Reader>
void readsong(benchmark::State& state)
{
    testsupport::TempDir dir;
    const long events = state.range(0);
    const std::string path = writesong(dir, events, static_cast<int>(state.range(1)));
    long seen = 0;
    for (auto _ : state) {
        Reader r(path.c_str());
        benchmark::DoNotOptimize(r.read());
        seen = r.n;
    }
    state.SetItemsProcessed(state.iterations() * seen);
}

void mergedread(benchmark::State& state) { readsong<Counter>(state); }
void singleread(benchmark::State& state) { readsong<SingleCounter>(state); }

BENCHMARK(mergedread)->Args({20000, 4})->Args({200000, 4})->Args({200000, 16})->Args({200000, 64})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(singleread)->Args({20000, 4})->Args({200000, 4})->Args({200000, 16})->Unit(benchmark::kMillisecond);

} // namespace
