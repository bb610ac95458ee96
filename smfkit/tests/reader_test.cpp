// MidiReader, single-track reading: header search and checks, track chunks
// (alien chunks, counts, truncation, chunk ends), delta times and large
// pauses, millisecond arithmetic, the channel pre-scan, progress.
#include <gtest/gtest.h>

#include "recorder.h"

namespace {

using namespace smftest;
using Calls = std::vector<std::string>;

// Twelve bytes of track data, four per event: 00 90 3C 64, 60 80 3C and a velocity, 00 FF 2F 00.
// The noteoff comes 96 units later, one beat at the division of 96 used in most tests here. The
// header tests use its three callbacks as proof that the reader found the track.
Track notes()
{
    return Track().noteon(0, 0, 60, 100).noteoff(96, 0, 60).end();
}

// ---- Header -------------------------------------------------------------------

TEST(ReaderHeader, ForeignBytesInFrontAreSkippedWithinTheSearchReach)
{
    // Through the 1024-byte window the search tests start positions up to
    // 2041: a first window from 0, then one from 1021.
    struct Case {
        // The window from 0 holds bytes 0 to 1023, so a four-byte name can start there no later
        // than 1020; 1021 is the first case that needs the second window. That one holds bytes
        // 1021 to 2044, which makes 2041 its last start and 2042 the first failure.
        std::size_t prefix;
        int mode;
        bool found;
    } cases[] = {
        {0, smfkit::modewindow, true},    {128, smfkit::modewindow, true},  {1021, smfkit::modewindow, true},
        {2041, smfkit::modewindow, true}, {2042, smfkit::modewindow, false}, {3000, smfkit::modewindow, false},
        // A small file in mode 1 is searched whole.
        {3000, smfkit::modewhole, true},
    };
    for (const Case& c : cases) {
        // The filler byte 0x20 occurs nowhere in MThd, so no part of the prefix can match the name
        // early.
        Bytes file = Smf(1, 96).prefix(Bytes(c.prefix, 0x20)).track(notes()).bytes();
        Calls calls = readcalls(file, 0, c.mode);
        if (c.found)
            EXPECT_EQ(calls, (Calls{"noteon(0,60,100)", "noteoff(0,60,0)", "endoftrack()", "read=1"})) << c.prefix;
        else
            EXPECT_EQ(calls, (Calls{"error: missing midi header MThd", "read=0"})) << c.prefix;
    }
}

TEST(ReaderHeader, ChecksAndTheirMessages)
{
    struct Case {
        const char* what;
        Bytes file;
        // The callbacks and messages in the order they came; the closing "read=" entry holds the
        // result of the read.
        Calls expected;
    } cases[] = {
        {"no header at all", Bytes{'M', 'T', 'r', 'k', 0, 0, 0, 0}, {"error: missing midi header MThd", "read=0"}},
        {"header length 5", Smf(1, 96).headerlength(5).track(notes()).bytes(), {"error: illegal midi header", "read=0"}},
        {"format 3: read as format 1", Smf(3, 96).track(notes()).bytes(),
         {"warning: unknown midi format 3 read as format 1", "header(1,1,96)", "noteon(0,60,100)", "noteoff(0,60,0)",
          "endoftrack()", "read=1"}},
        {"format word 0xFFFF, shown unsigned", Smf(0xFFFF, 96).track(notes()).bytes(),
         {"warning: unknown midi format 65535 read as format 1", "header(1,1,96)", "noteon(0,60,100)",
          "noteoff(0,60,0)", "endoftrack()", "read=1"}},
        {"format 0 with two tracks: a warning only", Smf(0, 96).track(notes()).track(notes()).bytes(),
         {"warning: wrong midi type", "header(0,2,96)", "noteon(0,60,100)", "noteoff(0,60,0)", "endoftrack()",
          "noteon(0,60,100)", "noteoff(0,60,0)", "endoftrack()", "read=1"}},
        {"cut inside the header: one message", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0},
         {"error: unexpected end of file", "read=0"}},
        // 4d546864 0000: the length reads as 0, too short for a header.
        {"cut inside the length: both messages", Bytes{'M', 'T', 'h', 'd', 0, 0},
         {"error: unexpected end of file", "error: illegal midi header", "read=0"}},
    };
    // The quiet list passed here leaves "header" visible, so the cases show the corrected format
    // next to the warning: format 3 and 65535 both arrive as header(1,...). Format 0 with two
    // tracks keeps its 0, and both tracks are read.
    for (const Case& c : cases)
        EXPECT_EQ(readcalls(c.file, 0, smfkit::modewindow, {"progress", "trackstart", "trackend", "deltatime", "endoffile"}),
                  c.expected)
            << c.what;
}

TEST(ReaderHeader, HeaderCallbackGetsTheWordsAsRead)
{
    // 0xFFFF tracks is -1 as a signed word: no track is read.
    Calls calls = readcalls(Smf(1, 480).ntracks(0xFFFF).track(notes()).bytes(), 0, smfkit::modewindow,
                            {"progress"});
    // The file does hold a track chunk, but endoffile() follows the header at once. A negative
    // count makes the track loop end before its first pass and is no error: the result stays 1.
    EXPECT_EQ(calls, (Calls{"header(1,-1,480)", "endoffile()", "read=1"}));
    // 32768 tracks reads like 0 tracks.
    calls = readcalls(Smf(1, 96).ntracks(0x8000).track(notes()).bytes(), 0, smfkit::modewindow, {"progress"});
    EXPECT_EQ(calls, (Calls{"header(1,-32768,96)", "endoffile()", "read=1"}));
}

TEST(ReaderHeader, ExtraHeaderBytesAreSkipped)
{
    // Format, track count and division take 6 bytes, so a length of 10 leaves 4 more before the
    // first chunk. The reader has to step by the declared length; going on after the three words
    // would take those 4 bytes for a chunk type.
    Bytes file = Smf(1, 96).headerlength(10).track(notes()).bytes();
    EXPECT_EQ(readcalls(file), (Calls{"noteon(0,60,100)", "noteoff(0,60,0)", "endoftrack()", "read=1"}));
}

// ---- Track chunks ---------------------------------------------------------------

TEST(ReaderTracks, TrackCountsAndChunkOrder)
{
    // Eight bytes a track, four for the note and four for the end of track meta: hence the 8 in
    // trackstart(number,length,channel). Channel and pitch differ from track to track, so the log
    // shows which chunk was read under which number.
    Track t1 = Track().noteon(0, 0, 60, 100).end();
    Track t2 = Track().noteon(0, 1, 61, 100).end();
    Track t3 = Track().noteon(0, 2, 62, 100).end();
    // trackstart and trackend stay visible because the numbering is under test: an alien chunk
    // must not use up a track number.
    const Calls quiet = {"progress", "header", "deltatime", "endoffile", "endoftrack"};
    struct Case {
        const char* what;
        Bytes file;
        Calls expected;
    } cases[] = {
        {"two announced, three present: the third is never read",
         Smf(1, 96).ntracks(2).track(t1).track(t2).track(t3).bytes(),
         {"trackstart(1,8,0)", "noteon(0,60,100)", "trackend(1)", "trackstart(2,8,1)", "noteon(1,61,100)",
          "trackend(2)", "read=1"}},
        {"three announced, two present", Smf(1, 96).ntracks(3).track(t1).track(t2).bytes(),
         {"trackstart(1,8,0)", "noteon(0,60,100)", "trackend(1)", "trackstart(2,8,1)", "noteon(1,61,100)",
          "trackend(2)", "error: missing midi track MTrk", "read=0"}},
        {"an alien chunk between tracks is skipped and not counted",
         Smf(1, 96).ntracks(2).track(t1).chunk("XFIH", Bytes{1, 2, 3}).track(t2).bytes(),
         {"trackstart(1,8,0)", "noteon(0,60,100)", "trackend(1)", "trackstart(2,8,1)", "noteon(1,61,100)",
          "trackend(2)", "read=1"}},
        {"two alien chunks in a row, one empty",
         Smf(1, 96).ntracks(1).chunk("abcd", Bytes{}).chunk("XFKM", Bytes(40, 0x90)).track(t1).bytes(),
         {"trackstart(1,8,0)", "noteon(0,60,100)", "trackend(1)", "read=1"}},
        {"an alien chunk that runs past the end of the file",
         Smf(1, 96).ntracks(2).track(t1).chunk("XFIH", Bytes{1, 2, 3}, 1000).track(t2).bytes(),
         {"trackstart(1,8,0)", "noteon(0,60,100)", "trackend(1)", "error: missing midi track MTrk", "read=0"}},
        {"an alien chunk with a length near 2^32",
         Smf(1, 96).ntracks(2).track(t1).chunk("XFIH", Bytes{1, 2, 3}, 0xFFFFFFF8).track(t2).bytes(),
         {"trackstart(1,8,0)", "noteon(0,60,100)", "trackend(1)", "error: missing midi track MTrk", "read=0"}},
        {"the chunk type at the end of the file: only the missing track",
         Smf(1, 96).ntracks(2).track(t1).tail(Bytes{'M', 'T'}).bytes(),
         {"trackstart(1,8,0)", "noteon(0,60,100)", "trackend(1)", "error: missing midi track MTrk", "read=0"}},
        {"a track chunk cut inside its length",
         Smf(1, 96).ntracks(2).track(t1).tail(Bytes{'M', 'T', 'r', 'k', 0, 0}).bytes(),
         {"trackstart(1,8,0)", "noteon(0,60,100)", "trackend(1)", "error: unexpected end of file", "read=0"}},
    };
    // Tracks in front of the damage are reported in full before read() gives 0. The length
    // 0xFFFFFFF8 would be -8 as a signed number and lead from the end of the 8-byte chunk header
    // back to its start, to the same chunk again; the missing track error shows that it counts as
    // past the end of the file. A type cut short gives just the missing track, while a cut length
    // reports the end of the file.
    for (const Case& c : cases)
        EXPECT_EQ(readcalls(c.file, 0, smfkit::modewindow, quiet), c.expected) << c.what;
}

TEST(ReaderTracks, ChunkEndDecidesWhereTheNextTrackStarts)
{
    // Track 1 declares 6 of its 8 bytes: its second event straddles the end
    // and is parsed whole; then the reader moves back to the announced end.
    Bytes data = Track().noteon(0, 0, 60, 100).noteon(0, 0, 61, 101).bytes(); // 00 90 3C 64 00 90 3D 65
    // Six bytes end after the second 00 90, in the middle of the event. The data has no end of
    // track meta, so no endoftrack() is logged; reaching the declared end is enough for a result
    // of 1.
    Bytes file = Smf(1, 96).ntracks(1).chunk("MTrk", data, 6).bytes();
    EXPECT_EQ(readcalls(file), (Calls{"noteon(0,60,100)", "noteon(0,61,101)", "read=1"}));

    // Declared longer than its events: the events after the end of track
    // meta are parsed as well, until the declared end (here the next chunk
    // header is read as events and fails).
    Bytes shortdata = Track().noteon(0, 0, 60, 100).end().bytes();
    // The 8 data bytes are declared as 10, so the track claims the M and T of the next chunk's
    // type.
    file = Smf(1, 96).ntracks(2).chunk("MTrk", shortdata, static_cast<std::uint32_t>(shortdata.size()) + 2)
               .track(notes())
               .bytes();
    Calls calls = readcalls(file);
    // Just the result and the first two entries are checked. What lies between depends on how the
    // bytes of a chunk header happen to parse as events.
    EXPECT_EQ(calls.back(), "read=0");
    EXPECT_EQ(calls.at(0), "noteon(0,60,100)");
    // The 2 is the declared end less the position behind the end of track meta, 10 - 8.
    EXPECT_EQ(calls.at(1), "warning: 2 bytes garbage at end of track 1");
}

TEST(ReaderTracks, TruncatedFileReportsTheEndOfTheFile)
{
    // The file ends inside a note: the data read fails once.
    Bytes full = onetrack(Track().noteon(0, 0, 60, 100).noteoff(96, 0, 60).end());
    Bytes cut(full.begin(), full.end() - 5); // ends with 60 80 3C
    EXPECT_EQ(readcalls(cut), (Calls{"noteon(0,60,100)", "error: unexpected end of file", "read=0"}));
    // The file ends inside a delta time: the byte read and the number both
    // report it.
    Bytes varcut = onetrack(Track().noteon(0, 0, 60, 100).raw({0x83}));
    EXPECT_EQ(readcalls(varcut),
              (Calls{"noteon(0,60,100)", "error: unexpected end of file", "error: unexpected end of file", "read=0"}));
}

TEST(ReaderTracks, ChunkLengthNear4GiBRunsToTheEndOfTheFile)
{
    Bytes data = notes().bytes();
    // 0xFFFFFFF0 shows as -16 in trackstart, which passes the length on as a signed number. The
    // end of the track is held at 2^31 - 1 instead of wrapping: the data starts at 22 and the end
    // of track meta ends at 34, so the warning counts 2147483647 - 34 = 2147483613 bytes. Parsing
    // then goes on into the end of the file, with the same two messages as a cut delta time.
    Bytes file = Smf(1, 96).ntracks(1).chunk("MTrk", data, 0xFFFFFFF0).bytes();
    // "trackend" is not in this quiet list; its absence from the result shows that it is not
    // called once the track has failed.
    Calls calls = readcalls(file, 0, smfkit::modewindow, {"progress", "header", "deltatime", "endoffile"});
    EXPECT_EQ(calls, (Calls{"trackstart(1,-16,0)", "noteon(0,60,100)", "noteoff(0,60,0)",
                            "warning: 2147483613 bytes garbage at end of track 1", "endoftrack()",
                            "error: unexpected end of file", "error: unexpected end of file", "read=0"}));
}

// ---- Delta times and large pauses ----------------------------------------------

TEST(ReaderTime, LargeDeltaSkipsTheRestOfTheTrack)
{
    // The delta 0x1000000 takes four bytes, so the track has 4 + 7 + 4 + 4 = 19. Neither the
    // noteoff that carries the delta nor anything behind it is reported, but the next track is
    // read as usual and the result stays 1.
    Track t1 = Track().noteon(0, 0, 60, 100).noteoff(0x1000000, 0, 60).noteon(0, 0, 62, 100).end();
    Track t2 = Track().noteon(10, 1, 61, 100).end();
    Bytes file = Smf(1, 96).track(t1).track(t2).bytes();
    EXPECT_EQ(readcalls(file, 0, smfkit::modewindow, {"progress", "header", "deltatime", "endoffile", "trackend"}),
              (Calls{"trackstart(1,19,0)", "noteon(0,60,100)", "largepause(16777216)",
                     "warning: Unrealistic large pause found", "trackstart(2,8,1)", "noteon(1,61,100)",
                     "endoftrack()", "read=1"}));
    // Just below is read normally (it is far below an hour at this tempo).
    Track t3 = Track().noteon(0, 0, 60, 100).noteoff(0xFFFFFF, 0, 60).end();
    testsupport::TempDir dir;
    // The high division keeps the hour limit out of the way: 30000 units a beat make this delta
    // about 280 s, while at 96 it would last some 24 hours and end the track for the other reason.
    SingleRecorder r(dir.write("t.mid", Smf(1, 30000).track(t3).bytes()).c_str());
    ASSERT_EQ(r.read(), 1);
    ASSERT_NE(r.find("noteoff(0,60,0)"), nullptr);
    EXPECT_EQ(r.find("noteoff(0,60,0)")->time, 0xFFFFFF);
    EXPECT_EQ(r.find("noteoff(0,60,0)")->ms, 279620); // 16777215 * 500 / 30000
}

TEST(ReaderTime, PauseOfMoreThanAnHourEndsTheTrackAfterItsEvent)
{
    // At the slowest tempo and 96 units per beat a unit lasts 174 whole ms:
    // 21000 units approximate 21 * 174 = 3654 s, more than an hour.
    Track t = Track().tempo(0, 0xFFFFFF).noteon(20999, 0, 60, 100).noteon(21000, 0, 61, 100).noteon(0, 0, 62, 100).end();
    testsupport::TempDir dir;
    SingleRecorder r(dir.write("t.mid", onetrack(t)).c_str());
    // The filter does not hold back warnings: the large pause warning appears in the expected list
    // although it is not named here.
    r.only = {"noteon", "largepause"};
    EXPECT_EQ(r.read(), 1);
    EXPECT_EQ(r.calls(), (Calls{"noteon(0,60,100)", "largepause(21000)", "warning: Unrealistic large pause found",
                                "noteon(0,61,100)"}));
    // The product is about 3.5 * 10^11 and needs 64 bits. The divisor is 96 units a beat times
    // 1000, since the tempo is in microseconds.
    const std::int64_t first = 20999LL * 0xFFFFFF / 96000;
    EXPECT_EQ(r.log.at(0).ms, first);
    // The event after the pause is still reported; its ms advanced by whole
    // ms per unit only, and nothing follows in the track.
    EXPECT_EQ(r.log.at(3).ms, first + 174 * 21000);
}

TEST(ReaderTime, MillisecondsAreExact)
{
    struct Case {
        int division;
        std::uint32_t delta;
        // Microseconds per beat.
        std::uint32_t tempo;
        int events;
    } cases[] = {
        {96, 96, 500000, 5},    // 500 ms a beat, no fraction
        {480, 480, 500000, 5},  // fraction carries, still 500 a beat
        {480, 1, 500000, 2000}, // 1.0416.. ms a unit
        {96, 7, 483871, 300},   // 124 bpm, odd remainders
        {1, 1, 1, 100},         // 1 microsecond a beat
        {32767, 1, 0xFFFFFF, 500},
    };
    for (const Case& c : cases) {
        Track t;
        t.tempo(0, c.tempo);
        for (int i = 0; i < c.events; ++i)
            t.noteon(c.delta, 0, 60, 100);
        t.end();
        testsupport::TempDir dir;
        SingleRecorder r(dir.write("t.mid", onetrack(t, c.division)).c_str());
        r.only = {"noteon"};
        ASSERT_EQ(r.read(), 1);
        // Has to stop the test on a mismatch, because the loop below indexes the log by event
        // number.
        ASSERT_EQ(r.log.size(), static_cast<std::size_t>(c.events));
        for (int i = 0; i < c.events; ++i) {
            // Time is worked out from the total units, not added up event by event, so a reader
            // that drops the fraction at each event fails. With 7 units at 483871 an event lasts
            // 35.28 ms: 300 events make 10584 ms, but 300 times 35 is just 10500.
            const std::uint64_t units = static_cast<std::uint64_t>(c.delta) * (i + 1);
            // 64 bits are needed: 500 units at tempo 0xFFFFFF already give a product of 8.4 *
            // 10^9. In the case of 1 microsecond a beat the result stays 0 for all 100 events.
            const std::uint64_t ms = units * c.tempo / (1000ull * c.division);
            EXPECT_EQ(r.log[i].time, static_cast<std::int32_t>(units));
            ASSERT_EQ(r.log[i].ms, static_cast<std::int32_t>(ms)) << c.division << " " << c.tempo << " event " << i;
        }
    }
}

TEST(ReaderTime, TempoChangesApplyFromTheirEventOn)
{
    Track t = Track().noteon(96, 0, 60, 100).tempo(0, 250000).noteon(96, 0, 61, 100).end();
    testsupport::TempDir dir;
    SingleRecorder r(dir.write("t.mid", onetrack(t)).c_str());
    r.only = {"noteon", "tempo"};
    ASSERT_EQ(r.read(), 1);
    EXPECT_EQ(r.timedcalls(), (Calls{"noteon(0,60,100)@96", "tempo(250000)@96", "noteon(0,61,100)@192"}));
    // 96 units at the default 500000 give 500 ms, the next 96 at 250000 add 250. Applying the new
    // tempo to the whole elapsed time would give 192 units * 250 / 96 = 500 for the last note
    // instead of 750.
    EXPECT_EQ(r.log[0].ms, 500);
    EXPECT_EQ(r.log[2].ms, 750);
    EXPECT_EQ(r.getmsperbeat(), 250000);
}

TEST(ReaderTime, TimeGoesPast2To31ButDoesNotWrap)
{
    // At 32767 units per beat no single delta counts as an hour: 256 deltas
    // of 2^24 - 1 take time_ past 2^31, to 2^32 - 256. One more would wrap it
    // to the start of the song; the track ends there as after a large pause.
    Track t;
    // More notes than fit, so that the 257th delta meets the limit. Each delta lasts about 256 s
    // at the default tempo, well below an hour.
    for (int i = 0; i < 300; ++i)
        t.noteon(0xFFFFFF, 0, 60, 100);
    t.end();
    testsupport::TempDir dir;
    SingleRecorder r(dir.write("t.mid", onetrack(t, 32767)).c_str());
    r.only = {"noteon", "largepause"};
    ASSERT_EQ(r.read(), 1);
    // 256 notes, the pause and its warning. Unlike after a pause of more than an hour, the event
    // that carries the delta is not reported.
    ASSERT_EQ(r.log.size(), 258u);
    // The recorded time is signed and negative from 2^31 on; the cast brings back the unsigned
    // count.
    EXPECT_EQ(static_cast<std::uint32_t>(r.log[255].time), 256u * 0xFFFFFF);
    EXPECT_EQ(r.log[256].call, "largepause(16777215)");
    EXPECT_EQ(r.log[257].call, "warning: Unrealistic large pause found");
}

TEST(ReaderTime, DeltatimeSeesThePreviousTime)
{
    Track t = Track().noteon(10, 0, 60, 100).noteon(20, 0, 61, 100).end();
    testsupport::TempDir dir;
    SingleRecorder r(dir.write("t.mid", onetrack(t)).c_str());
    r.only = {"noteon", "deltatime", "endoftrack"};
    ASSERT_EQ(r.read(), 1);
    // The number behind @ is the time when the call was made. deltatime comes before its delta is
    // added, so time plus argument gives the time of the event: 10 + 20 = 30. A delta of 0 is
    // reported as well.
    EXPECT_EQ(r.timedcalls(), (Calls{"deltatime(10)@0", "noteon(0,60,100)@10", "deltatime(20)@10",
                                     "noteon(0,61,100)@30", "deltatime(0)@30", "endoftrack()@30"}));
}

// ---- Channel pre-scan --------------------------------------------------------------

TEST(ReaderScan, ChannelOfTheTrack)
{
    struct Case {
        const char* what;
        Track track;
        // The channel counted from 0, -1 when the scan found none, -2 when it found more than one.
        // Where the scan stops early, what it had found so far stands, here nothing.
        int channel;
    } cases[] = {
        {"one channel", Track().program(0, 9, 5).noteon(0, 9, 36, 100).end(), 9},
        {"two channels", Track().noteon(0, 0, 60, 100).noteon(0, 1, 60, 100).end(), -2},
        {"meta only", Track().tempo(0, 500000).trackname(0, "x").end(), -1},
        {"running status", Track().noteon(0, 3, 60, 100).running(0, {61, 100}).end(), 3},
        {"behind a sysex", Track().sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}).noteon(0, 4, 60, 1).end(), 4},
        {"behind a bare sysex", Track().event(0, {0xF0, 0x43, 0xF7}).noteon(0, 5, 60, 1).end(), 5},
        {"stops at an unknown command", Track().event(0, {0xF1}).noteon(0, 5, 60, 1).end(), -1},
        {"stops at an escape", Track().event(0, {0xF7, 1, 0xF7}).noteon(0, 5, 60, 1).end(), -1},
        {"stops at a data byte", Track().raw({0, 0x40, 0}).noteon(0, 5, 60, 1).end(), -1},
        {"system messages are stepped over",
         Track().event(0, {0xF2, 1, 2}).event(0, {0xF3, 1}).event(0, {0xF8}).noteon(0, 6, 60, 1).end(), 6},
    };
    // The bare sysex has 43 behind F0. Taken as a length that would be 67 bytes, past the note and
    // the end of the track, so channel 5 shows that the scan looks for the closing F7 instead. F2,
    // F3 and F8 have two, one and no data bytes; a wrong count would lose step with the events
    // behind them.
    for (Case& c : cases) {
        testsupport::TempDir dir;
        SingleRecorder r(dir.write("t.mid", onetrack(c.track)).c_str());
        r.only = {"trackstart"};
        // The result is ignored, since some of these tracks hold bytes that are no valid events.
        // trackstart comes before the events are parsed, so it is the first entry either way.
        r.read();
        ASSERT_FALSE(r.log.empty()) << c.what;
        EXPECT_EQ(r.log[0].call, callof("trackstart", 1, static_cast<int>(c.track.size()), c.channel)) << c.what;
    }
}

TEST(ReaderScan, OnlyTheFirstWindowIsScanned)
{
    // Channel 2 appears after more than 1024 bytes of channel 1: through the
    // window the track is channel 1, in mode 1 it has several.
    Track t;
    // 300 events of 4 bytes put the channel 2 note at offset 1200 of the track, beyond what a
    // 1024-byte window can show.
    for (int i = 0; i < 300; ++i)
        t.noteon(0, 1, 60, 100);
    t.noteon(0, 2, 60, 100).end();
    Bytes file = onetrack(t);
    for (int mode : {smfkit::modewindow, smfkit::modewhole}) {
        testsupport::TempDir dir;
        SingleRecorder r(dir.write("t.mid", file).c_str(), nullptr, mode);
        r.only = {"trackstart"};
        r.read();
        ASSERT_FALSE(r.log.empty());
        EXPECT_EQ(r.log[0].call, callof("trackstart", 1, static_cast<int>(t.size()), mode == smfkit::modewhole ? -2 : 1));
    }
}

TEST(ReaderScan, TruncatedTrackIsParsedAndReportedOnce)
{
    // The pre-scan meets the end of the file and stays silent; the track is
    // parsed up to the cut, where the damage is reported once.
    Bytes full = onetrack(Track().timesig(0, 3, 2).tempo(0, 600000).noteon(0, 0, 60, 100).noteoff(96, 0, 60).end());
    Bytes cut(full.begin(), full.end() - 5);
    testsupport::TempDir dir;
    SingleRecorder r(dir.write("t.mid", cut).c_str(), nullptr, smfkit::modewhole);
    r.quiet = {"progress", "header", "deltatime"};
    EXPECT_EQ(r.read(), 0);
    // Neither trackend nor endoffile is in the quiet list, so their absence shows that a failed
    // read ends without them.
    EXPECT_EQ(r.calls(), (Calls{"trackstart(1,27,0)", "timesignature(3,4,24,8)", "tempo(600000)", "noteon(0,60,100)",
                                "error: unexpected end of file"}));
}

TEST(ReaderScan, SkippingEventsGivesNoChannel)
{
    Bytes file = onetrack(Track().noteon(0, 3, 60, 100).end());
    // Channel 3 is in the track, but trackstart gets -1: no scan is made. "deltatime" is not quiet
    // here either, so the log shows that the events are passed over without being parsed, while
    // the frame of track and file callbacks stays complete.
    EXPECT_EQ(readcalls(file, smfkit::option::skipevents, smfkit::modewindow, {"progress"}),
              (Calls{"header(1,1,96)", "trackstart(1,8,-1)", "trackend(1)", "endoffile()", "read=1"}));
}

// ---- Progress ------------------------------------------------------------------

TEST(ReaderProgress, PercentagesChangeAndEndAt100)
{
    Track t;
    for (int i = 0; i < 50; ++i)
        t.noteon(1, 0, 60, 100);
    t.end();
    testsupport::TempDir dir;
    SingleRecorder r(dir.write("t.mid", onetrack(t)).c_str());
    r.only = {"progress", "endoffile"};
    r.quiet = {};
    ASSERT_EQ(r.read(), 1);
    // At least one percentage below 100 must come before the closing pair, or the loop below would
    // check nothing.
    ASSERT_GE(r.log.size(), 3u);
    int last = -1;
    // Leaves out the last two entries. Written as i + 2 because the size is unsigned and a
    // subtraction could wrap.
    for (std::size_t i = 0; i + 2 < r.log.size(); ++i) {
        // "progress(" has 9 characters; stoi stops at the closing bracket.
        int p = std::stoi(r.log[i].call.substr(9));
        // Strictly greater: a percentage reported twice fails too. Starting from -1 allows 0 as
        // the first value.
        EXPECT_GT(p, last);
        EXPECT_LT(p, 100);
        last = p;
    }
    EXPECT_EQ(r.log[r.log.size() - 2].call, "progress(100)");
    EXPECT_EQ(r.log.back().call, "endoffile()");
}

// ---- Byte-level reading ---------------------------------------------------------------

TEST(ReaderBytes, ReadsAreBoundedAndSaySo)
{
    testsupport::TempDir dir;
    Bytes file = onetrack(notes());
    // read() is not called in this test; the byte functions work from position 0 of the newly
    // opened file.
    SingleRecorder r(dir.write("t.mid", file).c_str());
    // More than the window: a warning, nothing consumed, reading not stopped.
    EXPECT_EQ(r.readbytes(2000), nullptr);
    EXPECT_EQ(r.messages(), (Calls{"warning: midi event larger than internal bufsize ignored"}));
    EXPECT_FALSE(r.geteof());
    EXPECT_EQ(r.getpos(), 0);
    EXPECT_EQ(r.readlong(), 0x4D546864u); // "MThd"
    // The bytes behind MThd are 00 00 00 06 00 01. The three reads cut across the header's fields
    // on purpose of size alone, 2 + 3 + 1 bytes, and with the first 4 lead to position 10.
    EXPECT_EQ(r.readword(), 0u);
    EXPECT_EQ(r.read24(), 0x000600u);
    EXPECT_EQ(r.readbyte(), 0x01);
    EXPECT_EQ(r.getpos(), 10);
    EXPECT_EQ(r.skipbytes(-1), 0);
    // One byte too far: from position 10 the skip would end at size + 1. It is refused whole, not
    // shortened, and the next skip relies on the position still being 10.
    EXPECT_EQ(r.skipbytes(static_cast<std::int32_t>(file.size()) - 9), 0);
    EXPECT_EQ(r.skipbytes(static_cast<std::int32_t>(file.size()) - 10), 1);
    // The position right behind the last byte is valid; the end is reported by the next read,
    // which returns -1, sets both flags and gives the error.
    EXPECT_EQ(r.getpos(), static_cast<std::int32_t>(file.size()));
    EXPECT_EQ(r.readbyte(), -1);
    EXPECT_TRUE(r.geteof());
    EXPECT_TRUE(r.getstoptrack());
    EXPECT_EQ(r.messages().back(), "error: unexpected end of file");
    r.setpos(-5);
    // A negative position is ignored, not moved to 0.
    EXPECT_EQ(r.getpos(), static_cast<std::int32_t>(file.size()));
}

TEST(ReaderBytes, VariableLengthNumbersEndAfterFourBytes)
{
    struct Case {
        Bytes bytes;
        std::uint32_t value;
        // Bytes consumed. Each byte gives its low 7 bits, high part first: 81 00 is 1 * 128 + 0 =
        // 0x80. In the last case the fourth byte still asks for more, but the number ends and the
        // 7F stays unread.
        int length;
    } cases[] = {
        {{0x00}, 0, 1},
        {{0x7F}, 0x7F, 1},
        {{0x81, 0x00}, 0x80, 2},
        {{0xFF, 0xFF, 0x7F}, 0x1FFFFF, 3},
        {{0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF, 4},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, 0x0FFFFFFF, 4}, // the fourth byte ends it
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        Bytes file = c.bytes;
        // A further byte keeps the number away from the end of the file, so reading one byte too
        // many shows up in the position.
        file.push_back(0x55);
        SingleRecorder r(dir.write("v.bin", file).c_str());
        EXPECT_EQ(r.readvarlen(), c.value);
        EXPECT_EQ(r.getpos(), c.length);
        EXPECT_TRUE(r.messages().empty());
    }
}

} // namespace
