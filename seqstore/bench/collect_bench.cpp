// Collecting a song of 200,000 events, with and without one note that stays
// open from the start to the end. With the note open every record waits in
// the pending list until the end of the file; the cost per event should stay
// about the same.
#include <map>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "seqstore/eventcollector.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"

namespace {

using testsupport::Smf;
using testsupport::Track;

constexpr int tracks = 4;

struct Song {
    std::string name;
    long events = 0; // MIDI events in the file, end of track included
};

// Four tracks of notes (two events each) with a controller now and then; with
// `open`, track 1 begins with a note that is stopped only at the very end.
Song writesong(const testsupport::TempDir& dir, int eventcount, bool open)
{
    Song song;
    Smf smf(1, 96);
    const int pertrack = eventcount / tracks;
    for (int t = 0; t < tracks; ++t) {
        Track track;
        int events = 0;
        if (open && t == 0) {
            track.noteon(0, 0, 20, 100);
            ++events;
        }
        for (int i = 0; events < pertrack - 2; ++i) {
            const int channel = (t * 4 + i) % 16;
            if (i % 8 == 0) {
                track.control(0, channel, 7, i % 128);
                ++events;
            }
            track.noteon(12, channel, 40 + i % 48, 100).noteoff(12, channel, 40 + i % 48);
            events += 2;
        }
        if (open && t == 0) {
            track.noteoff(24, 0, 20);
            ++events;
        }
        smf.track(track.end(24));
        song.events += events + 1;
    }
    song.name = dir.write(std::to_string(eventcount) + (open ? "open.mid" : "plain.mid"), smf.bytes());
    return song;
}

// Counts what it is handed, as a receiver does its work per event, and like
// the converter's receiver hands on what is left at the end itself.
class Counter : public seqstore::EventCollector {
public:
    using EventCollector::EventCollector;
    int takeevent(seqstore::MidiEvent* e) override
    {
        benchmark::DoNotOptimize(e->time_);
        ++taken;
        return 1;
    }
    void unstoppednotes() override
    {
        while (seqstore::MidiEvent* e = firstpending()) {
            deliver(e);
            discard(e);
        }
    }
    long taken = 0;
};

void BM_Collect(benchmark::State& state)
{
    static const testsupport::TempDir dir;
    static std::map<std::pair<long, long>, Song> songs;
    const auto key = std::make_pair(state.range(1), state.range(0));
    if (!songs.count(key))
        songs[key] = writesong(dir, int(state.range(1)), state.range(0) != 0);
    const Song& song = songs[key];
    long records = 0;
    for (auto _ : state) {
        Counter c(song.name.c_str());
        if (!c.read())
            state.SkipWithError("read failed");
        records = c.taken;
    }
    // Items are the file's MIDI events; a note's two make one record.
    state.counters["events"] = double(song.events);
    state.counters["records"] = double(records);
    state.SetItemsProcessed(state.iterations() * song.events);
    state.SetLabel(state.range(0) ? "one note open from start to end" : "no note open throughout");
}
// The song of 200,000 events, and a smaller and a larger one to show that the
// cost per event does not depend on how many records wait.
BENCHMARK(BM_Collect)
    ->ArgNames({"open", "events"})
    ->ArgsProduct({{0, 1}, {200000}})
    ->ArgsProduct({{0, 1}, {50000, 800000}})
    ->Unit(benchmark::kMillisecond);

} // namespace
