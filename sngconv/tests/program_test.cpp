// The conversion through the real tunepack program: exit statuses, what it
// prints on standard error, and the song file it leaves.
#include <string>

#include <gtest/gtest.h>

#include "conversionhelpers.h"
#include "testsupport/process.h"
#include "testsupport/wasmskip.h"

namespace {

using namespace convtest;
using testsupport::TempDir;

using Outcome = testsupport::Ran;

Outcome tunepack(const TempDir& dir, const std::string& midfile, const std::string& sngfile)
{
    return testsupport::run({TUNEPACK_EXE, {midfile, sngfile}, dir.path().u8string(), {}});
}

// The bound is inclusive: writelines(16) gives 17 lines, for tracks 0 to 16.
std::string writelines(int upto)
{
    std::string s;
    for (int t = 0; t <= upto; ++t)
        s += "write track " + std::to_string(t) + "   \r";
    return s;
}

// The expected text fixes the order of the passes: channel 16 first, then the channels that have
// notes, here 0 and 9, then the 17 track lines. Standard error is captured here, so no erasing
// blanks stand between the progress lines.
TEST(Program, ConvertsAndReportsItsPasses)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    TempDir dir;
    Track conductor;
    conductor.trackname(0, "Two").end();
    Track music;
    // Times are deltas from the event before, so the note on channel 9 starts at 96, where the one
    // on channel 0 stops, and ends at 192.
    music.noteon(0, 0, 60, 100).noteoff(96, 0, 60).noteon(0, 9, 36, 100).noteoff(96, 9, 36).end();
    std::string in = dir.write("in.mid", format1(96, conductor, {music}));
    Outcome r = tunepack(dir, in, dir.file("out.sng"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "load midi channel 16  \rload midi channel 0  \rload midi channel 9  \r" + writelines(16));
    sngdump::Song song = sngdump::readsong(TempDir::read(dir.file("out.sng")));
    EXPECT_TRUE(song.valid());
    // The name comes from the conductor track, not from the file name in.mid.
    EXPECT_EQ(song.songs[0].settings.name, "Two");
}

TEST(Program, RefusesWhatItCannotConvert)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    TempDir dir;
    // Both refusals below aim at this one file, so the byte comparison at the end covers the two
    // of them.
    std::string target = dir.write("out.sng", Bytes{'k', 'e', 'e', 'p'});
    Outcome missing = tunepack(dir, dir.file("none.mid"), target);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "error: cannot open " + dir.file("none.mid") + ": No such file or directory\n");

    // The top bit of the division is set, which marks SMPTE time: the high byte 0xE7 is -25 in
    // two's complement, the low byte 0x28 is 40.
    Outcome smpte = tunepack(dir, dir.write("smpte.mid", Smf(1, 0xE728).track(Track().end()).bytes()), target);
    EXPECT_EQ(smpte.status, 1);
    EXPECT_EQ(smpte.err, "error: unsupported midi time division (SMPTE or zero)\n");
    EXPECT_EQ(TempDir::read(target), (Bytes{'k', 'e', 'e', 'p'}));
}

TEST(Program, DamagedFileGivesTheSongAndStatusOne)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    TempDir dir;
    Track music;
    // The last event is a note-on without its velocity byte, and the track has no end event, so
    // the bytes run out at time 192. The note before it is complete and must survive.
    music.noteon(0, 0, 60, 100).noteoff(96, 0, 60).event(96, {0x90, 62});
    std::string in = dir.write("in.mid", Smf(0, 96).track(music).bytes());
    Outcome r = tunepack(dir, in, dir.file("out.sng"));
    EXPECT_EQ(r.status, 1);
    // The error appears in the first pass and is not repeated in the pass for channel 0, which
    // reads the same damaged track. Status 1 here does not mean that no song was written.
    EXPECT_EQ(r.err, "load midi channel 16  \rerror: unexpected end of file\nload midi channel 0  \r" + writelines(16) +
                         "note: the file is damaged; the song ends in bar 0\n");
    sngdump::Song song = sngdump::readsong(TempDir::read(dir.file("out.sng")));
    EXPECT_EQ(trackevents(song, 0), (Lines{"m0 @0 note C4 (60) velocity 100 length 96"}));
}

TEST(Program, HeaderWarningOnceForAllPasses)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    // Format 0 with two track chunks: "wrong midi type", read by every pass.
    TempDir dir;
    Track a;
    a.noteon(0, 0, 60, 100).noteoff(96, 0, 60).end();
    Track b;
    b.noteon(0, 1, 62, 100).noteoff(96, 1, 62).end();
    std::string in = dir.write("in.mid", Smf(0, 96).track(a).track(b).bytes());
    Outcome r = tunepack(dir, in, dir.file("out.sng"));
    EXPECT_EQ(r.status, 0);
    // The warning stands before the first progress line, and the second chunk is converted too:
    // channel 1 gets its own pass.
    EXPECT_EQ(r.err, "warning: wrong midi type\nload midi channel 16  \rload midi channel 0  \rload midi channel 1  \r" +
                         writelines(16));
}

TEST(Program, ALongSongContinuedInTheTwoFileForm)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    // 300 measures of 4/4 with a C4 in each, and a C5 from the middle of
    // measure 255 into measure 256.
    TempDir dir;
    Track music;
    music.trackname(0, "Long Tune");
    std::uint32_t now = 0;
    // Turns an absolute time into the delta from the previous call and remembers it. Calls must
    // come in ascending time, one for each event written, since the unsigned subtraction would
    // wrap on a step back.
    auto at = [&](std::uint32_t time) {
        const std::uint32_t delta = time - now;
        now = time;
        return delta;
    };
    for (std::uint32_t m = 0; m < 300; ++m) {
        music.noteon(at(m * 384), 0, 60, 100);
        // In measure 256 both notes stop at 256 * 384 + 96 = 98400. The C5 takes the delta of 96
        // and the C4 after it gets 0.
        if (m == 256)
            music.noteoff(at(m * 384 + 96), 0, 72);
        music.noteoff(at(m * 384 + 96), 0, 60);
        if (m == 255)
            music.noteon(at(m * 384 + 192), 0, 72, 100);
    }
    const std::string in = dir.write("in.mid", Smf(0, 96).track(music.end()).bytes());
    struct Case {
        const char* what;
        std::vector<std::string> options;
        // The count of 301 is 300 C4 and one C5. The C5 starts in bar 255, so the notes lying in
        // bars 256 to 299 are the 44 C4 there. Progress lines are not part of these texts.
        std::string diagnostics;
        int songs; // songs with tracks
    } cases[] = {
        {"without --continue", {},
         "warning: song is longer than 256 measures; later measures are not stored\n"
         "note: 44 of 301 notes lie in bars 256 to 299 and are not stored; --continue keeps them in song 1\n",
         1},
        {"with --continue",
         {"--continue"},
         "song 0: " + in + "\nwarning: song is longer than 256 measures; it continues in song 1\nsong 1: " + in +
             " (continued)\n",
         2},
    };
    // Both cases write the same out.sng. The one with --continue has to stay last, because the
    // checks after the loop read the file it leaves.
    for (const Case& c : cases) {
        std::vector<std::string> args = c.options;
        args.insert(args.end(), {in, dir.file("out.sng")});
        Outcome r = testsupport::run({TUNEPACK_EXE, args, dir.path().u8string(), {}});
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.err;
        EXPECT_EQ(diagnostics(r.err), c.diagnostics) << c.what;
        const sngdump::Song song = sngdump::readsong(TempDir::read(dir.file("out.sng")));
        EXPECT_TRUE(song.valid()) << c.what << "\n" << sngdump::problemlines(song);
        for (int s = 0; s < 10; ++s)
            EXPECT_EQ(song.hasdata[s], s < c.songs) << c.what << ", song " << s;
    }
    const sngdump::Song song = sngdump::readsong(TempDir::read(dir.file("out.sng")));
    // "Long Tune" loses its last letter to the suffix, which keeps the name at ten characters.
    EXPECT_EQ(song.songs[1].settings.name, "Long Tun-2");
    // 300 - 256 = 44 measures. The assertion also guards the indexing of measure 0 below.
    ASSERT_EQ(song.songs[1].tracks[0].measures.size(), 44u);
    Lines first;
    for (const sngdump::Event& e : song.songs[1].tracks[0].measures[0].events)
        first.push_back(eventtext(e));
    // The C5 lasts from 98112 to 98400, 288 units, and is split at the song boundary: 192 units
    // fill measure 255 from @192, and the other 96 open song 1 as a note of their own.
    EXPECT_EQ(first, (Lines{"@0 note C5 (72) velocity 100 length 96", "@0 note C4 (60) velocity 100 length 96"}));
    EXPECT_EQ(eventtext(song.songs[0].tracks[0].measures.at(255).events.at(1)),
              "@192 note C5 (72) velocity 100 length 192");
}

} // namespace
