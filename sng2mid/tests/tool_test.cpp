// The sng2mid program as a user runs it: command line, messages and exit
// status, the MIDI file written safely; round trips of assembled MIDI files
// through tunepack and sng2mid; a round-tripped song played by timidity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "midilisting.h"
#include "sng2mid/notes.h"
#include "songbuilder.h"
#include "testsupport/process.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"
#include "testsupport/wasmskip.h"

namespace {

using testsupport::Ran;
using testsupport::TempDir;
using Midi = testsupport::Track;

const std::string timidity = TIMIDITY_EXE;         // empty where it is not installed
const std::string freepats = FREEPATS_CONFIG;      // timidity's configuration for the freepats sounds

// The program runs inside the test's directory, so tests can pass bare names such as song.sng and
// expect those same names back in the messages.
Ran run(const char* program, const TempDir& dir, const std::vector<std::string>& args)
{
    testsupport::Run r;
    r.program = program;
    r.args = args;
    r.workdir = dir.path().u8string();
    return testsupport::run(r);
}
Ran sng2mid(const TempDir& dir, const std::vector<std::string>& args) { return run(SNG2MID_EXE, dir, args); }
Ran tunepack(const TempDir& dir, const std::vector<std::string>& args) { return run(TUNEPACK_EXE, dir, args); }

// One bar on track 0 with key 60 at velocity 100 for 96 units. Each call builds the same bytes, so
// the result serves both as the input file and as the reference to compare it with later.
songtest::Bytes onenote()
{
    return songtest::SongFile().track(0, songtest::Track{{songtest::measure({songtest::note(0, 60, 100, 96)})}}).bytes();
}

std::string text(const std::vector<unsigned char>& b) { return std::string(b.begin(), b.end()); }

TEST(Sng2midTool, Usage)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    TempDir dir;
    const std::string title = "KORG-i3 song to MIDI file converter, sng2mid " TUNEPACK_VERSION "\n";
    const std::string usage = "usage: sng2mid [--song N] file.sng file.mid\n";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        // With no arguments or one file, title and usage go to standard output; a wrong argument
        // leaves that empty and writes to the error output instead.
        std::string out, err; // err: its first line
    } cases[] = {
        {"no arguments: title and usage", {}, 2, title + usage, ""},
        {"one file", {"a.sng"}, 2, title + usage, ""},
        {"three files", {"a.sng", "b.mid", "c.mid"}, 2, "", "sng2mid: one song file and one MIDI file\n"},
        {"song 10", {"--song", "10", "a.sng", "b.mid"}, 2, "", "sng2mid: --song takes 0 to 9, not 10\n"},
        {"song x", {"--song=x", "a.sng", "b.mid"}, 2, "", "sng2mid: --song takes 0 to 9, not x\n"},
        {"unknown option", {"-x", "a.sng", "b.mid"}, 2, "", "sng2mid: unknown option -x\n"},
    };
    for (const Case& c : cases) {
        const Ran r = sng2mid(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        // Cuts err after its first newline. When err is empty, find gives npos, npos + 1 wraps to
        // 0 and the result is the empty string the first two cases expect.
        EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), c.err) << c.what;
        if (!c.err.empty()) {
            EXPECT_NE(r.err.find(usage), std::string::npos) << c.what;
        }
    }
    const Ran help = sng2mid(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--song=N"), std::string::npos) << help.out;
    const Ran version = sng2mid(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find(TUNEPACK_VERSION), std::string::npos) << version.out;
    // The files named in the cases do not exist, and none of the runs may have created one:
    // arguments are refused before any output is opened.
    EXPECT_TRUE(dir.names().empty());
}

TEST(Sng2midTool, WritesTheMidiFileAndReplacesAnOldOne)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    TempDir dir;
    dir.write("song.sng", onenote());
    // The old content is no MIDI file, so finding the note below proves that the file was replaced
    // and not added to.
    dir.write("song.mid", std::string("an old file"));
    const Ran r = sng2mid(dir, {"song.sng", "song.mid"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const sng2midtest::Lines lines = sng2midtest::midilines(dir.file("song.mid"));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "t2 @0 noteon 0 60 100"), lines.end());
    // Exactly two names may remain: a temporary file left beside the target would show up here.
    EXPECT_EQ(dir.names(), (std::set<std::string>{"song.mid", "song.sng"}));
}

TEST(Sng2midTool, FailuresLeaveTheTargetAsItWas)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    TempDir dir;
    // This file has two parts to play: a song without tracks as input, and a song file that must
    // not be overwritten as target.
    dir.write("empty.sng", songtest::SongFile().bytes());
    dir.write("song.sng", onenote());
    dir.write("keep.mid", std::string("keep me"));
    struct Case {
        // Giving keep.mid as both input and target gets past the check for a song file at the
        // target, so the error must come from reading the input.
        const char* what;
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {"no such song file", {"missing.sng", "keep.mid"}, "error: cannot read missing.sng: No such file or directory\n"},
        {"not a song file", {"keep.mid", "keep.mid"}, "error: missing song file signature KORG9\n"},
        {"a song without tracks", {"empty.sng", "keep.mid"}, "error: song 0 holds no tracks\n"},
        {"another song without tracks", {"--song", "4", "song.sng", "keep.mid"}, "error: song 4 holds no tracks\n"},
        {"a song file as the target", {"song.sng", "empty.sng"}, "error: empty.sng is a song file; it is not replaced\n"},
        {"the input as the target", {"song.sng", "song.sng"}, "error: song.sng is a song file; it is not replaced\n"},
        {"a folder that is not there", {"song.sng", "nowhere/keep.mid"},
         "error: cannot write nowhere/keep.mid: No such file or directory\n"},
    };
    // The cases share one directory, so all three files and the list of names are compared after
    // each run: damage is reported at the case that did it, and neither a temporary file nor the
    // folder nowhere may appear.
    for (const Case& c : cases) {
        const Ran r = sng2mid(dir, c.args);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(text(TempDir::read(dir.file("keep.mid"))), "keep me") << c.what;
        EXPECT_EQ(TempDir::read(dir.file("song.sng")), onenote()) << c.what;
        EXPECT_EQ(TempDir::read(dir.file("empty.sng")), songtest::SongFile().bytes()) << c.what;
        EXPECT_EQ(dir.names(), (std::set<std::string>{"empty.sng", "keep.mid", "song.sng"})) << c.what;
    }
}

// /dev/full opens like any device but fails every write for lack of space. A small file may sit in
// a buffer until it is flushed, so the program has to check the flush or close as well to report
// this.
TEST(Sng2midTool, FullDiskIsAnError)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    TempDir dir;
    dir.write("song.sng", onenote());
    const Ran r = sng2mid(dir, {"song.sng", "/dev/full"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: cannot write /dev/full: No space left on device\n");
}

// "-" is standard output, and a pipe, a FIFO or a character device gets the
// MIDI file in one go: the same bytes as a file, no temporary file, no wait
// (the check for a song file at the target opens only a regular file).
TEST(Sng2midTool, PipesFifosAndStandardOutput)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    TempDir dir;
    dir.write("song.sng", onenote());
    // The file written the ordinary way is the reference for every other kind of target below.
    ASSERT_EQ(sng2mid(dir, {"song.sng", "song.mid"}).status, 0);
    const std::string midi = text(TempDir::read(dir.file("song.mid")));
    // A MIDI header chunk alone takes 14 bytes. More than that means that some track data follows,
    // so the comparisons below are not between empty or cut outputs.
    ASSERT_GT(midi.size(), 14u);
    struct Case {
        const char* what;
        const char* target;
        bool pipe;
    } cases[] = {
        {"- into a file", "-", false},
        {"- into a pipe", "-", true},
#ifndef _WIN32
        {"/dev/stdout, a pipe", "/dev/stdout", true},
#endif
    };
    for (const Case& c : cases) {
        // The fields are given in order: program, arguments, working directory. Whether standard
        // output is a pipe or a file is set separately, so one target can be tried both ways.
        testsupport::Run how{SNG2MID_EXE, {"song.sng", c.target}, dir.path().u8string()};
        how.outputpipe = c.pipe;
        const Ran r = testsupport::run(how);
        EXPECT_EQ(r.status, 0) << c.what << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.what;
        // The MIDI bytes share standard output with nothing else: a single line of text printed
        // there would make the two differ.
        EXPECT_EQ(r.out, midi) << c.what;
        // No file called - may appear, nor a temporary one.
        EXPECT_EQ(dir.names(), (std::set<std::string>{"song.mid", "song.sng"})) << c.what;
    }
#ifndef _WIN32
    const std::string fifo = dir.file("out.fifo");
    // Opening a FIFO waits until its other end is opened too, so the reader needs a thread of its
    // own, started before the program runs.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    // Should the program never open the FIFO, the test's own opening below
    // lets the reader go.
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    const Ran r = sng2mid(dir, {"song.sng", "out.fifo"});
    // After a failure this opens the FIFO for writing and closes it at once, which gives the
    // reader its end of file, so join can return and the test fails instead of hanging.
    if (r.status != 0)
        std::ofstream(fifo, std::ios::binary).flush();
    // received belongs to the thread until join returns, so it is compared only after this.
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(received, midi);

    // A MIDI file is not written to a terminal.
    if (testsupport::canopenterminal()) {
        testsupport::Run screen{SNG2MID_EXE, {"song.sng", "-"}, dir.path().u8string()};
        // The error output is a terminal as well, and the message must still arrive there whole
        // while the MIDI data is held back.
        screen.errorterminal = true;
        screen.outputterminal = true;
        const Ran onscreen = testsupport::run(screen);
        EXPECT_EQ(onscreen.status, 1);
        EXPECT_EQ(onscreen.err, "error: cannot write standard output: it is a terminal (redirect it to a file or a pipe)\n");
    }
#endif
}

// MIDI -> tunepack -> song -> sng2mid -> MIDI: the notes come back at the
// same times (96 units per beat) with their velocities (even ones: a song
// file keeps velocity / 2), and tunepack makes the same song of the
// round-tripped file.
TEST(Sng2midTool, RoundTripsOfAssembledFiles)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    struct Case {
        const char* what;
        testsupport::Bytes midi;
    };
    std::vector<Case> cases;
    {
        Midi t;
        t.trackname(0, "MELODY").tempo(0, 500000).timesig(0, 4, 2).program(0, 0, 40);
        // Times are distances from the event before. At 480 per beat, 240 is half a beat and
        // becomes exactly 48 of the song's 96 units, so no rounding can move a note.
        for (int i = 0; i < 8; ++i)
            t.noteon(i ? 240 : 0, 0, 60 + i, 100).noteoff(240, 0, 60 + i);
        cases.push_back({"a melody at 480 per beat", testsupport::Smf(0, 480).track(t.end()).bytes()});
    }
    {
        Midi conductor, a, drums;
        // The last number of a time signature is a power of two: 2 means quarters and 3 eighths.
        // The 6/8 comes at 288 + 576 = 864, which is the start of bar 3 after three bars of 288.
        conductor.tempo(0, 600000).timesig(0, 3, 2).tempo(288, 400000).timesig(576, 6, 3).end();
        a.program(0, 1, 32).control(0, 1, 7, 80).control(0, 1, 10, 0);
        a.noteon(200, 1, 40, 90).noteoff(300, 1, 40);   // over the bar line at 288
        // This note starts at 200 + 300 = 500 and ends at 1100, so it crosses the bar lines at 576
        // and 864, where the meter changes as well.
        a.noteon(0, 1, 43, 90).noteoff(600, 1, 43, 64); // over two bar lines
        a.pitchbend(10, 1, 9000).control(0, 1, 64, 127).end();
        // The second drum starts at 24 + 264 = 288, exactly on a bar line, so it must land in bar
        // 1 and not at the end of bar 0.
        drums.noteon(0, 9, 36, 126).noteoff(24, 9, 36).noteon(264, 9, 38, 100).noteoff(24, 9, 38).end();
        cases.push_back({"meters, tempo changes, notes over bar lines, drums",
                         testsupport::Smf(1, 96).track(conductor).track(a).track(drums).bytes()});
    }
    {
        // Notes of one key begun together keep their own ends and velocities.
        Midi t;
        // The three notes differ only in velocity and end at 48, 96 and 192, so a mix-up of ends
        // and velocities changes at least two of them.
        t.noteon(0, 0, 60, 100).noteon(0, 0, 60, 50).noteon(0, 0, 60, 76).noteoff(48, 0, 60).noteoff(48, 0, 60);
        t.noteoff(96, 0, 60).end();
        cases.push_back({"three notes of one key begun together", testsupport::Smf(0, 96).track(t).bytes()});
    }
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("in.mid", c.midi);
        // Each step is asserted because the next one reads its file: in.mid gives a.sng, that
        // gives b.mid, and that gives c.sng.
        ASSERT_EQ(tunepack(dir, {"-q", "in.mid", "a.sng"}).status, 0) << c.what;
        const Ran r = sng2mid(dir, {"a.sng", "b.mid"});
        ASSERT_EQ(r.status, 0) << c.what << r.err;
        ASSERT_EQ(tunepack(dir, {"-q", "b.mid", "c.sng"}).status, 0) << c.what;
        std::vector<sng2mid::Note> in, out;
        std::string reason;
        ASSERT_TRUE(sng2mid::readnotes(dir.file("in.mid").c_str(), 0, in, reason)) << reason;
        ASSERT_TRUE(sng2mid::readnotes(dir.file("b.mid").c_str(), 0, out, reason)) << reason;
        const sng2mid::NoteComparison kept = sng2mid::comparenotes(in, out);
        EXPECT_EQ(kept.identical, in.size()) << c.what << ": " << sng2mid::describe(kept);
        EXPECT_EQ(kept.b, in.size()) << c.what;
        EXPECT_EQ(TempDir::read(dir.file("a.sng")), TempDir::read(dir.file("c.sng"))) << c.what;
    }
}

// The little-endian 16-bit samples of a WAV file's data chunk; empty when
// the file is no WAV file.
std::vector<std::int16_t> wavsamples(const std::vector<unsigned char>& wav)
{
    std::vector<std::int16_t> out;
    // A RIFF file begins with twelve bytes: RIFF, a size, and WAVE. The length is tested first
    // because the two texts are cut out without further checks.
    if (wav.size() < 12 || text({wav.begin(), wav.begin() + 4}) != "RIFF" || text({wav.begin() + 8, wav.begin() + 12}) != "WAVE")
        return out;
    // Reads four bytes without a bounds check; the loop's condition at + 8 <= wav.size() ensures
    // they exist. Each byte is widened to unsigned before shifting, since a high byte shifted by
    // 24 would not fit a signed int.
    auto u32 = [&](std::size_t at) {
        return std::uint32_t(wav[at]) | std::uint32_t(wav[at + 1]) << 8 | std::uint32_t(wav[at + 2]) << 16 |
               std::uint32_t(wav[at + 3]) << 24;
    };
    // Walks from chunk to chunk, each with a four-byte name and a four-byte size before its
    // content, because other chunks may stand before the data.
    for (std::size_t at = 12; at + 8 <= wav.size();) {
        const std::uint32_t size = u32(at + 4);
        if (text({wav.begin() + static_cast<std::ptrdiff_t>(at), wav.begin() + static_cast<std::ptrdiff_t>(at) + 4}) == "data") {
            // Both limits are needed: the chunk's size keeps out what follows the samples, and the
            // file's size stops the loop when the chunk claims more than is there. A last odd byte
            // is dropped.
            for (std::size_t i = at + 8; i + 1 < wav.size() && i + 1 < at + 8 + size; i += 2)
                out.push_back(static_cast<std::int16_t>(wav[i] | wav[i + 1] << 8));
            return out;
        }
        // RIFF pads a chunk of odd size to an even one without counting the extra byte: a size of
        // 5 moves on by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return out;
}

TEST(Sng2midTool, TimidityPlaysARoundTrippedSong)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    if (timidity.empty())
        GTEST_SKIP() << "timidity is not installed (Debian: apt-get install timidity freepats)";
    if (freepats.empty())
        GTEST_SKIP() << "timidity has no freepats sounds (Debian: apt-get install freepats)";
    TempDir dir;
    Midi t;
    t.tempo(0, 500000).program(0, 0, 0);
    // Four notes of one beat each, at 500000 microseconds per beat, make the two seconds that the
    // sample count below relies on.
    for (int i = 0; i < 4; ++i)
        t.noteon(0, 0, 60 + 2 * i, 110).noteoff(96, 0, 60 + 2 * i);
    dir.write("in.mid", testsupport::Smf(0, 96).track(t.end()).bytes());
    ASSERT_EQ(tunepack(dir, {"-q", "in.mid", "song.sng"}).status, 0);
    ASSERT_EQ(sng2mid(dir, {"song.sng", "song.mid"}).status, 0);
    const Ran played = run(timidity.c_str(), dir, {"-c", freepats, "-Ow", "-o", "song.wav", "song.mid"});
    ASSERT_EQ(played.status, 0) << played.out << played.err;
    const std::vector<std::int16_t> samples = wavsamples(TempDir::read(dir.file("song.wav")));
    ASSERT_GT(samples.size(), 44100u) << played.out << played.err; // two seconds of song, a second at least
    // Kept as int because the absolute value of -32768 does not fit in 16 bits.
    int loudest = 0;
    for (std::int16_t s : samples)
        loudest = std::max(loudest, std::abs(static_cast<int>(s)));
    // A file of silence would pass the length check, so one sample at least has to rise clearly
    // above zero.
    EXPECT_GT(loudest, 1000) << "the song is silent: " << played.out << played.err;
}

} // namespace
