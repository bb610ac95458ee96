// Reading and converting generated MIDI files, and drawing the
// converted song (sngdump --svg): events per second and peak heap for each,
// and how conversion time grows with the number of events.
//
//   build-bench/bench/tunepack_bench --benchmark_counters_tabular=true
//   build-bench/bench/tunepack_bench --songs=DIR   (writes the songs to DIR)
//
// Items are the MIDI events of the file. The counters: events, file_KB,
// peak_heap_KB (the most bytes held by operator new at once during one run,
// over what was held before it), and for conversions the song file's track
// bytes (all 17 tracks, and the largest one).
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <map>
#include <sstream>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "heapcount.h"
#include "messages/messages.h"
#include "platform/fileio.h"
#include "smfkit/mergereader.h"
#include "sngconv/convert.h"
#include "sngconv/loadsong.h"
#include "sngconv/songfile.h"
#include "sngconv/songimage.h"
#include "sngdump/output.h"
#include "sngdump/song.h"
#include "songs.h"
#include "testsupport/tempdir.h"

namespace {

using bench::Song;

// The songs, made once each. Kinds: 0 realistic, 1 realistic with one note
// held from start to end, 2 tempo and time-signature changes, 3 sysex, 4 a
// long song of notes only, 5 the realistic song in 65 tracks.
const Song& song(int kind, long events)
{
    static std::map<std::pair<int, long>, Song> made;
    const auto key = std::make_pair(kind, events);
    auto it = made.find(key);
    if (it == made.end()) {
        Song s = kind == 2   ? bench::tempochangesong()
                 : kind == 3 ? bench::sysexsong()
                 : kind == 4 ? bench::longsong(events)
                 : kind == 5 ? bench::manytrackssong(events)
                             : bench::realisticsong(events, kind == 1);
        it = made.emplace(key, std::move(s)).first;
    }
    return it->second;
}

// Merged reading alone, as every pass of the conversion reads: the channel
// callbacks only count.
class Reader : public smfkit::MidiMergeReader {
public:
    using MidiMergeReader::MidiMergeReader;
    long seen = 0;
    void noteon(int, int, int) override { ++seen; }
    void noteoff(int, int, int) override { ++seen; }
    void control(int, int, int) override { ++seen; }
    void pitchbend(int, int) override { ++seen; }
    void program(int, int) override { ++seen; }
};

// Runs `work` once per iteration and reports the figures of the song.
template <class Work>
void run(benchmark::State& state, const Song& s, Work work)
{
    std::size_t peak = 0;
    for (auto _ : state) {
        const std::size_t before = bench::heapinuse();
        bench::resetpeak();
        if (!work())
            state.SkipWithError("the file was not read to its end");
        peak = std::max(peak, bench::heappeak() - before);
    }
    state.SetItemsProcessed(state.iterations() * s.events);
    state.SetComplexityN(s.events);
    state.counters["events"] = double(s.events);
    state.counters["file_KB"] = double(s.bytes) / 1024;
    state.counters["peak_heap_KB"] = double(peak) / 1024;
}

const Song& songof(const benchmark::State& state)
{
    return song(int(state.range(0)), state.range(1));
}

void BM_Read(benchmark::State& state)
{
    const Song& s = songof(state);
    run(state, s, [&] {
        Reader r(s.path.c_str());
        return r.read() != 0;
    });
}

// A whole conversion as tunepack makes it. Without `swapfile` the swap file
// cannot be made, so every channel's measures stay in memory: the difference
// in peak heap is what the swap file saves.
template <bool swapfile>
void BM_Convert(benchmark::State& state)
{
    const Song& s = songof(state);
    static const testsupport::TempDir out;
    const std::string sng = out.file("bench.sng");
    static const platform::FilePtr quiet = platform::openfile("/dev/null", "wb");
    run(state, s, [&] {
        messages::Messages messages(quiet.get());
        if (swapfile)
            return sngconv::convert(s.path.c_str(), sng.c_str(), messages) == 0;
        sngconv::SongImage song([] { return platform::FilePtr(); });
        if (sngconv::loadsong(song, s.path.c_str(), messages))
            sngconv::writesongfile(song, sng.c_str(), messages);
        return !messages.haderror();
    });
    // What the song file holds: the track bytes the conversion encoded.
    const std::vector<unsigned char> bytes = testsupport::TempDir::read(sng);
    const sngdump::Song written = sngdump::readsong(bytes.data(), bytes.size());
    if (!written.valid())
        state.SkipWithError("the song file written has faults");
    std::size_t total = 0, largest = 0;
    for (const sngdump::Track& t : written.songs[0].tracks) {
        total += t.written;
        largest = std::max(largest, t.written);
    }
    state.counters["tracks_KB"] = double(total) / 1024;
    state.counters["largest_track_KB"] = double(largest) / 1024;
    state.counters["maxrss_MB"] = double(bench::maxresident()) / (1024 * 1024);
}

// The picture of a converted song (sngdump --svg): the song file read and
// checked, then drawn. Counters: the picture's size, its elements and its
// note rectangles.
void BM_Picture(benchmark::State& state)
{
    const Song& s = songof(state);
    static const testsupport::TempDir out;
    const std::string sng = out.file("picture.sng");
    static const platform::FilePtr quiet = platform::openfile("/dev/null", "wb");
    messages::Messages messages(quiet.get());
    if (sngconv::convert(s.path.c_str(), sng.c_str(), messages) != 0) {
        state.SkipWithError("the song did not convert");
        return;
    }
    const std::vector<unsigned char> bytes = testsupport::TempDir::read(sng);
    std::string svg;
    for (auto _ : state) {
        std::ostringstream picture;
        sngdump::printsvg(picture, sngdump::readsong(bytes.data(), bytes.size()), 0, "picture.sng");
        svg = picture.str();
        benchmark::DoNotOptimize(svg.data());
    }
    std::size_t elements = 0, notes = 0;
    for (std::size_t at = svg.find('<'); at != std::string::npos; at = svg.find('<', at + 1))
        elements += svg.compare(at, 2, "</") != 0 && svg.compare(at, 2, "<?") != 0;
    for (std::size_t at = svg.find("class=\"note\""); at != std::string::npos; at = svg.find("class=\"note\"", at + 1))
        ++notes;
    state.SetItemsProcessed(state.iterations() * s.events);
    state.SetComplexityN(s.events);
    state.counters["svg_KB"] = double(svg.size()) / 1024;
    state.counters["elements"] = double(elements);
    state.counters["notes"] = double(notes);
}

// {kind, events}: the realistic song at 50k, 100k and 200k events (with and
// without the held note), the tempo changes and the system exclusive file.
void songs(benchmark::internal::Benchmark* b, int kind)
{
    b->ArgNames({"kind", "events"});
    for (long n : {50000L, 100000L, 200000L})
        b->Args({kind, n});
    b->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}
void realistic(benchmark::internal::Benchmark* b) { songs(b, 0); }
void held(benchmark::internal::Benchmark* b) { songs(b, 1); }
void others(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"kind", "events"})->Args({2, 0})->Args({3, 0})->Unit(benchmark::kMillisecond);
}
void longandmany(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"kind", "events"})->Args({4, 200000})->Args({5, 200000})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Read)->Name("read/realistic")->Apply(realistic);
BENCHMARK(BM_Read)->Name("read/tempo+sysex")->Apply(others);
BENCHMARK_TEMPLATE(BM_Convert, true)->Name("convert/realistic")->Apply(realistic);
BENCHMARK_TEMPLATE(BM_Convert, true)->Name("convert/held")->Apply(held);
BENCHMARK_TEMPLATE(BM_Convert, true)->Name("convert/tempo+sysex")->Apply(others);
BENCHMARK_TEMPLATE(BM_Convert, true)->Name("convert/long+65tracks")->Apply(longandmany);
BENCHMARK(BM_Picture)->Name("picture/realistic")->Apply(realistic);
BENCHMARK_TEMPLATE(BM_Convert, false)->Name("convert/realistic/noswapfile")->ArgNames({"kind", "events"})->Args({0, 200000})
    ->Unit(benchmark::kMillisecond);

} // namespace

// --songs=DIR writes the songs into DIR instead (and the realistic song at
// 400k, 800k and 1.6M events, the long song and the 65 tracks too), to be converted by hand or by
// midicsv-compare.sh; every other argument goes to Google Benchmark.
int main(int argc, char** argv)
{
    const std::string songsflag = "--songs=";
    if (argc == 2 && std::string(argv[1]).rfind(songsflag, 0) == 0) {
        const std::filesystem::path dir = std::string(argv[1]).substr(songsflag.size());
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        // Up to 1.6M events: the sizes bench/midicsv-compare.sh measures.
        const std::pair<int, long> songs[] = {{0, 50000}, {0, 100000}, {0, 200000}, {0, 400000},
                                              {0, 800000}, {0, 1600000}, {1, 200000}, {2, 0},
                                              {3, 0},     {4, 200000},  {5, 200000}};
        for (const auto& [kind, events] : songs) {
            const Song& s = song(kind, events);
            const std::filesystem::path to = dir / std::filesystem::path(s.path).filename();
            std::filesystem::copy_file(s.path, to, std::filesystem::copy_options::overwrite_existing, ec);
            if (ec) {
                std::fprintf(stderr, "cannot write %s: %s\n", to.string().c_str(), ec.message().c_str());
                return 1;
            }
            std::printf("%s: %ld events, %llu bytes\n", to.string().c_str(), s.events, (unsigned long long)s.bytes);
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
