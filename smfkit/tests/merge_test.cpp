// MidiMergeReader: time order across tracks, ties, per-track running
// status, the header at construction, salvaged track lists, alien chunks,
// large pauses, failures, progress.
#include <gtest/gtest.h>

#include "recorder.h"

namespace {

using namespace smftest;
using Calls = std::vector<std::string>;

// Reads bytes merged; construction-time output on standard error is
// returned in `constructionerr`.
struct Merged {
    testsupport::TempDir dir;
    std::unique_ptr<MergeRecorder> reader;
    std::string constructionerr;
    int result = -1;

    explicit Merged(const Bytes& bytes, int mode = smfkit::modewindow, std::vector<std::string> quiet = {"progress"})
    {
        std::string path = dir.write("m.mid", bytes);
        testing::internal::CaptureStderr();
        reader = std::make_unique<MergeRecorder>(path.c_str(), nullptr, mode);
        constructionerr = testing::internal::GetCapturedStderr();
        reader->quiet = std::move(quiet);
        result = reader->read();
    }
    Calls calls() const
    {
        Calls c = reader->timedcalls(true);
        c.push_back("read=" + std::to_string(result));
        return c;
    }
};

const std::vector<std::string> eventsonly = {"progress", "header", "trackstart", "trackend", "deltatime", "endoffile",
                                             "endoftrack"};

TEST(Merge, TracksInTimeOrderLowestTrackFirstOnTies)
{
    Track t1 = Track().noteon(0, 0, 60, 100).noteon(96, 0, 61, 100).end();
    Track t2 = Track().noteon(48, 1, 62, 100).noteon(48, 1, 63, 100).end();
    Merged m(Smf(1, 96).track(t1).track(t2).bytes(), smfkit::modewindow, {"progress", "header", "endoftrack"});
    // The chunks are walked first (no channel pre-scan), then one
    // deltatime per new time.
    EXPECT_EQ(m.calls(), (Calls{"trackstart(1,12,-1)@0/1", "trackend(1)@0/1", "trackstart(2,12,-1)@0/2",
                                "trackend(2)@0/2", "deltatime(0)@0/2", "noteon(0,60,100)@0/1", "deltatime(48)@0/1",
                                "noteon(1,62,100)@48/2", "deltatime(48)@48/2", "noteon(0,61,100)@96/1",
                                "noteon(1,63,100)@96/2", "endoffile()@96/2", "read=1"}));
}

TEST(Merge, TempoOfTrackOneComesFirstAndTimesFollowIt)
{
    for (int division : {96, 480}) {
        // The same music at another division.
        auto scale = [&](std::uint32_t units) { return units * division / 96; };
        Track s1 = Track().tempo(0, 250000).tempo(scale(192), 1000000).end();
        Track s2 = Track().noteon(0, 0, 60, 100).noteoff(scale(96), 0, 60).noteon(scale(96), 0, 61, 100)
                       .noteoff(scale(96), 0, 61).end();
        Merged m(Smf(1, division).track(s1).track(s2).bytes(), smfkit::modewindow, eventsonly);
        EXPECT_EQ(m.reader->calls(), (Calls{"tempo(250000)", "noteon(0,60,100)", "noteoff(0,60,0)", "tempo(1000000)",
                                            "noteon(0,61,100)", "noteoff(0,61,0)"}));
        // 250 ms a beat for two beats, then a second a beat.
        std::vector<std::int32_t> ms;
        for (const Entry* e : m.reader->kept())
            ms.push_back(e->ms);
        EXPECT_EQ(ms, (std::vector<std::int32_t>{0, 0, 250, 500, 500, 1500})) << division;
    }
}

TEST(Merge, RunningStatusIsKeptPerTrack)
{
    Track t1 = Track().noteon(0, 0, 60, 100).running(10, {60, 0}).running(10, {62, 100}).end();
    Track t2 = Track().noteon(5, 1, 70, 100).running(10, {70, 0}).end();
    Merged m(Smf(1, 96).track(t1).track(t2).bytes(), smfkit::modewindow, eventsonly);
    EXPECT_EQ(m.calls(), (Calls{"noteon(0,60,100)@0/1", "noteon(1,70,100)@5/2", "noteoff(0,60,0)@10/1",
                                "noteoff(1,70,0)@15/2", "noteon(0,62,100)@20/1", "read=1"}));
}

TEST(Merge, EmptyChunkDeliversNothingAndStopsNothing)
{
    Track t2 = Track().noteon(0, 1, 60, 100).end();
    Merged m(Smf(1, 96).track(Track()).track(t2).bytes(), smfkit::modewindow, {"progress", "header", "endoftrack"});
    EXPECT_EQ(m.calls(), (Calls{"trackstart(1,0,-1)@0/1", "trackend(1)@0/1", "trackstart(2,8,-1)@0/2",
                                "trackend(2)@0/2", "deltatime(0)@0/2", "noteon(1,60,100)@0/2", "endoffile()@0/2",
                                "read=1"}));
}

TEST(Merge, FormatZeroDeliversWhatSingleReadingDelivers)
{
    Track t = Track().trackname(0, "song").tempo(0, 600000).program(0, 0, 5).noteon(0, 0, 60, 100).noteon(0, 1, 64, 90)
                  .noteoff(96, 0, 60).control(0, 1, 7, 100).noteoff(48, 1, 64).sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
                  .pitchbend(10, 0, 0).end();
    Bytes file = Smf(0, 96).track(t).bytes();
    Merged m(file, smfkit::modewindow, eventsonly);
    testsupport::TempDir dir;
    SingleRecorder single(dir.write("s.mid", file).c_str());
    single.quiet = eventsonly;
    ASSERT_EQ(single.read(), 1);
    EXPECT_EQ(m.reader->timedcalls(), single.timedcalls());
    EXPECT_EQ(m.result, 1);
    const auto merged = m.reader->kept();
    const auto alone = single.kept();
    ASSERT_EQ(merged.size(), alone.size());
    for (std::size_t i = 0; i < alone.size(); ++i)
        EXPECT_EQ(merged[i]->ms, alone[i]->ms) << i;
}

TEST(Merge, HeaderIsReadAtConstructionAndAgainAtTheStart)
{
    // The construction reads the header quietly; a header error reaches the
    // override once, when read() looks at the header again.
    Merged bad(Smf(1, 96).headerlength(5).track(Track().end()).bytes());
    EXPECT_EQ(bad.constructionerr, "");
    EXPECT_EQ(bad.calls(), (Calls{"error: illegal midi header@0/0", "read=0"}));

    // A header warning reaches the override in mergestart, with the header
    // callback, and only there.
    Merged warn(Smf(0, 96).track(Track().end()).track(Track().end()).bytes(), smfkit::modewindow,
                {"progress", "trackstart", "trackend", "deltatime", "endoftrack"});
    EXPECT_EQ(warn.constructionerr, "");
    EXPECT_EQ(warn.calls(), (Calls{"warning: wrong midi type@0/0", "header(0,2,96)@0/0", "endoffile()@0/2", "read=1"}));
}

TEST(Merge, NoUsableTracks)
{
    for (int announced : {0, 0x8000, 0xFFFF}) {
        Merged m(Smf(1, 96).ntracks(announced).track(Track().noteon(0, 0, 60, 1).end()).bytes());
        EXPECT_EQ(m.constructionerr, "");
        EXPECT_EQ(m.calls(), (Calls{"read=0"})) << announced;
    }
    Merged missing(Bytes{'n', 'o', 'n', 'e'});
    EXPECT_EQ(missing.constructionerr, "");
    EXPECT_EQ(missing.calls(), (Calls{"error: missing midi header MThd@0/0", "read=0"}));
}

TEST(Merge, TrackListIsSalvaged)
{
    Track t1 = Track().noteon(0, 0, 60, 100).end();
    Track t2 = Track().noteon(10, 1, 61, 100).end();
    const std::vector<std::string> quiet = {"progress", "header", "trackend", "deltatime", "endoftrack"};
    struct Case {
        const char* what;
        Bytes file;
        Calls expected;
        int tracks; // the track count the reading went on with
    } cases[] = {
        {"three announced, two present", Smf(1, 96).ntracks(3).track(t1).track(t2).bytes(),
         {"trackstart(1,8,-1)@0/1", "trackstart(2,8,-1)@0/2", "error: missing midi track MTrk@0/3",
          "noteon(0,60,100)@0/1", "noteon(1,61,100)@10/2", "endoffile()@10/2", "read=1"}, 2},
        {"the last chunk header cut", Smf(1, 96).ntracks(2).track(t1).tail({'M', 'T', 'r', 'k', 0}).bytes(),
         {"trackstart(1,8,-1)@0/1", "error: unexpected end of file@0/2", "noteon(0,60,100)@0/1", "endoffile()@0/1",
          "read=1"}, 1},
        {"the last chunk cut before its first delta",
         Smf(1, 96).ntracks(2).track(t1).chunk("MTrk", {}, 20).bytes(),
         {"trackstart(1,8,-1)@0/1", "trackstart(2,20,-1)@0/2", "error: unexpected end of file@0/2",
          "error: unexpected end of file@0/2", "noteon(0,60,100)@0/1", "endoffile()@0/1", "read=1"}, 1},
        {"nothing to salvage", Smf(1, 96).ntracks(2).chunk("XFIH", {1}, 50).bytes(),
         {"error: missing midi track MTrk@0/1", "read=0"}, 2},
        {"alien chunks are skipped, not counted",
         Smf(1, 96).ntracks(2).chunk("XFIH", {1, 2}).track(t1).chunk("abcd", {}).track(t2).bytes(),
         {"trackstart(1,8,-1)@0/1", "trackstart(2,8,-1)@0/2", "noteon(0,60,100)@0/1", "noteon(1,61,100)@10/2",
          "endoffile()@10/2", "read=1"}, 2},
    };
    for (const Case& c : cases) {
        Merged m(c.file, smfkit::modewindow, quiet);
        EXPECT_EQ(m.calls(), c.expected) << c.what;
        EXPECT_EQ(m.reader->getntracks(), c.tracks) << c.what;
    }
}

TEST(Merge, AMetaEventPastTheEndOfTheFileEndsOnlyItsTrack)
{
    // Track 2 is cut inside a text event that declares 100 bytes (and a
    // chunk of 0x70): the track ends there, the other track is read on.
    Track t1 = Track().tempo(0, 500000).noteon(0, 0, 60, 100).noteoff(96, 0, 60).noteon(384, 0, 62, 100).noteoff(96, 0, 62).end();
    Track t2 = Track().noteon(0, 1, 64, 100).noteoff(96, 1, 64).raw({0x00, 0xFF, 0x01, 0x64, 'a', 'b', 'c', 'd', 'e'});
    const Bytes file = Smf(1, 96).track(t1).chunk("MTrk", t2.bytes(), 0x70).bytes();
    std::string hex;
    for (std::uint8_t b : file) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    ASSERT_EQ(hex, "4d546864000000060001000200604d54726b0000001c00ff510307a12000903c6460803c008300903e6460803e0000ff2f00"
                   "4d54726b00000070009140646081400000ff01646162636465");
    Merged m(file, smfkit::modewindow, {"progress", "header", "trackstart", "trackend", "deltatime", "endoftrack", "tempo"});
    EXPECT_EQ(m.calls(), (Calls{"noteon(0,60,100)@0/1", "noteon(1,64,100)@0/2", "noteoff(0,60,0)@96/1",
                                "noteoff(1,64,0)@96/2", "metafile(1,70,100)@96/2", "noteon(0,62,100)@480/1",
                                "noteoff(0,62,0)@576/1", "endoffile()@576/1", "read=1"}));
}

TEST(Merge, ParseFailureEndsTheReading)
{
    Track t1 = Track().noteon(0, 0, 60, 100).event(10, {0xF4}).noteon(10, 0, 61, 100).end();
    Track t2 = Track().noteon(5, 1, 60, 100).noteon(20, 1, 61, 100).end();
    Merged m(Smf(1, 96).track(t1).track(t2).bytes(), smfkit::modewindow, eventsonly);
    EXPECT_EQ(m.calls(), (Calls{"noteon(0,60,100)@0/1", "noteon(1,60,100)@5/2", "error: unexpected command byte F4@10/1",
                                "read=0"}));
    EXPECT_TRUE(m.reader->geteof());
}

TEST(Merge, LargePauses)
{
    // A delta of 2^24 in a track only warns; when the merged time gets
    // there, the advance is judged too large: the events due then are
    // delivered, their tracks end, and so does the reading (successfully).
    Track t1 = Track().noteon(0, 0, 60, 100).noteon(0x1000000, 0, 61, 100).noteon(0, 0, 62, 100).end();
    Track t2 = Track().noteon(10, 1, 60, 100).noteon(10, 1, 61, 100).end();
    Merged m(Smf(1, 96).track(t1).track(t2).bytes(), smfkit::modewindow,
             {"progress", "header", "trackstart", "trackend", "deltatime", "endoftrack"});
    EXPECT_EQ(m.calls(), (Calls{"noteon(0,60,100)@0/1", "largepause(16777216)@0/1",
                                "warning: Unrealistic large pause found@0/1", "noteon(1,60,100)@10/2",
                                "noteon(1,61,100)@20/2", "largepause(16777196)@20/2",
                                "warning: Unrealistic large pause found@20/2", "noteon(0,61,100)@16777216/1",
                                "endoffile()@16777216/1", "read=1"}));

    // A large first delta, also in the last track, does not cost the other
    // tracks their events.
    Track late = Track().noteon(0x1000000, 2, 60, 100).end();
    Merged first(Smf(1, 96).track(t2).track(late).bytes(), smfkit::modewindow,
                 {"progress", "header", "trackstart", "trackend", "deltatime", "endoftrack", "endoffile"});
    EXPECT_EQ(first.calls(), (Calls{"largepause(16777216)@0/2", "warning: Unrealistic large pause found@0/2",
                                    "noteon(1,60,100)@10/1", "noteon(1,61,100)@20/1", "largepause(16777196)@20/1",
                                    "warning: Unrealistic large pause found@20/1", "noteon(2,60,100)@16777216/2",
                                    "read=1"}));
}

TEST(Merge, TrackTimeDoesNotWrapPast32Bits)
{
    // At 32767 units per beat no delta of 2^24 - 1 counts as an hour, so 256
    // of them take a track to 2^32 - 256 units (-256 as the signed time_). An
    // event 256 units later would come out at time 0: the track ends there
    // instead, with the warning of a large pause; the other tracks go on.
    Track t1;
    for (int i = 0; i < 256; ++i)
        t1.noteon(0xFFFFFF, 0, 60, 100);
    t1.noteon(256, 0, 61, 100).end();
    Track t2 = Track().noteon(10, 1, 62, 100).end();
    Merged m(Smf(1, 32767).track(t1).track(t2).bytes(), smfkit::modewindow, eventsonly);
    const Calls calls = m.calls();
    ASSERT_EQ(calls.size(), 260u);
    EXPECT_EQ(calls[0], "noteon(1,62,100)@10/2");
    EXPECT_EQ(calls[256], "noteon(0,60,100)@-256/1");
    EXPECT_EQ(calls[257], "largepause(256)@-256/1");
    EXPECT_EQ(calls[258], "warning: Unrealistic large pause found@-256/1");
    EXPECT_EQ(calls[259], "read=1");
}

TEST(Merge, ProgressRisesAndEndsWithOneHundred)
{
    Track t1 = Track();
    Track t2 = Track();
    for (int i = 0; i < 200; ++i) {
        t1.noteon(1, 0, 60, 100);
        if (i % 4 == 0)
            t2.noteon(4, 1, 60, 100);
    }
    t1.end();
    t2.end();
    Merged m(Smf(1, 96).track(t2).track(t1).bytes(), smfkit::modewindow, {});
    std::vector<int> percents;
    std::size_t hundred = 0;
    for (std::size_t i = 0; i < m.reader->log.size(); ++i) {
        const std::string& c = m.reader->log[i].call;
        if (c.rfind("progress(", 0) == 0) {
            percents.push_back(std::stoi(c.substr(9)));
            if (percents.back() == 100)
                hundred = i;
        }
    }
    ASSERT_GE(percents.size(), 10u);
    for (std::size_t i = 1; i < percents.size(); ++i)
        EXPECT_GT(percents[i], percents[i - 1]);
    EXPECT_EQ(percents.back(), 100);
    // The longest track (t1: 200 events of 4 bytes, then 4 of its end)
    // decides: each percentage its events' positions reach, once, rising.
    const int length = 200 * 4 + 4;
    std::vector<int> expected;
    for (int k = 0; k <= 200; ++k) {
        const int percent = (4 * k + 1) * 100 / length; // just after the event's delta time
        if (percent > (expected.empty() ? 0 : expected.back()))
            expected.push_back(percent);
    }
    expected.push_back(100);
    EXPECT_EQ(percents, expected);
    EXPECT_EQ(m.reader->log.at(hundred + 1).call, "endoffile()");
    EXPECT_EQ(hundred + 2, m.reader->log.size());
}

TEST(Merge, ManyTracksAtOnce)
{
    // 64 tracks, each with a note every 64 units offset by its index: one
    // event per step, in track order round after round.
    Smf smf(1, 96);
    for (int i = 0; i < 64; ++i) {
        Track t;
        t.noteon(static_cast<std::uint32_t>(i), i % 16, i, 100);
        for (int k = 0; k < 20; ++k)
            t.noteon(64, i % 16, i, 100);
        smf.track(t.end());
    }
    Merged m(smf.bytes(), smfkit::modewindow, eventsonly);
    ASSERT_EQ(m.result, 1);
    const auto& log = m.reader->log;
    std::vector<const Entry*> notes;
    for (const Entry& e : log)
        if (e.call.rfind("noteon", 0) == 0)
            notes.push_back(&e);
    ASSERT_EQ(notes.size(), 64u * 21);
    for (std::size_t n = 0; n < notes.size(); ++n) {
        EXPECT_EQ(notes[n]->time, static_cast<std::int32_t>(n)) << n;
        EXPECT_EQ(notes[n]->track, static_cast<int>(n % 64) + 1) << n;
    }
}

} // namespace
