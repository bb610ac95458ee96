// Whole conversions of measures that are not simply bars of the song file:
// long measures split into bars, measures cut short by a change, rounding
// to sixteenth notes, and short measures grouped in long songs.
//
// The files have 96 units per beat, so that MIDI times are i3 positions.
#include <gtest/gtest.h>

#include "conversionhelpers.h"

namespace {

using namespace convtest;

const std::string rounding = "warning: measures that are not a whole number of sixteenth notes long are rounded to one\n";

// Time signature with the denominator as its power of two, as in the file.
struct Signature {
    int numerator, power;
};

} // namespace

TEST(Bars, EachMeasureBecomesBarsWithMeters)
{
    struct Case {
        const char* what;
        std::vector<Signature> start; // at time 0, in order
        Track music;
        Lines events; // of track 0
        Lines meters; // of track 0
        std::string diagnostics;
    };
    std::vector<Case> cases;
    {
        Case c{"6/4: two bars of 3/4, a note of the whole measure ends with the second", {{6, 2}}, {}, {}, {}, ""};
        c.music.noteon(0, 0, 60, 100).noteoff(576, 0, 60);
        c.events = {"m0 @0 note C4 (60) velocity 100 goes on", "m1 @- note C4 (60) velocity 100 from earlier measure, ends at 288"};
        c.meters = {"3/4", "3/4"};
        cases.push_back(c);
    }
    {
        Case c{"12/8: two bars of 6/8", {{12, 3}}, {}, {}, {}, ""};
        c.music.noteon(300, 0, 60, 100).noteoff(100, 0, 60);
        c.events = {"m1 @12 note C4 (60) velocity 100 length 100"};
        c.meters = {"6/8", "6/8"};
        cases.push_back(c);
    }
    {
        Case c{"7/4: two bars of 7/8", {{7, 2}}, {}, {}, {}, ""};
        c.music.noteon(400, 0, 60, 100).noteoff(50, 0, 60);
        c.events = {"m1 @64 note C4 (60) velocity 100 length 50"};
        c.meters = {"7/8", "7/8"};
        cases.push_back(c);
    }
    {
        Case c{"3/2: two bars of 3/4", {{3, 1}}, {}, {}, {}, ""};
        c.music.noteon(500, 0, 60, 100).noteoff(50, 0, 60);
        c.events = {"m1 @212 note C4 (60) velocity 100 length 50"};
        c.meters = {"3/4", "3/4"};
        cases.push_back(c);
    }
    {
        Case c{"2/2: a bar of 4/4", {{2, 1}}, {}, {}, {}, ""};
        c.music.noteon(200, 0, 60, 100).noteoff(384, 0, 60);
        c.events = {"m0 @200 note C4 (60) velocity 100 goes on", "m1 @- note C4 (60) velocity 100 from earlier measure, ends at 200"};
        c.meters = {"4/4", "4/4"};
        cases.push_back(c);
    }
    {
        Case c{"4/1: four bars of 4/4", {{4, 0}}, {}, {}, {}, ""};
        c.music.noteon(1000, 0, 60, 100).noteoff(96, 0, 60).noteon(600, 0, 62, 100).noteoff(10, 0, 62);
        c.events = {"m2 @232 note C4 (60) velocity 100 length 96", "m4 @160 note D4 (62) velocity 100 length 10"};
        c.meters = {"4/4", "4/4", "4/4", "4/4", "4/4"};
        cases.push_back(c);
    }
    {
        Case c{"17/16: 9/16 and 8/16", {{17, 4}}, {}, {}, {}, ""};
        c.music.noteon(210, 0, 60, 100).noteoff(200, 0, 60);
        c.events = {"m0 @210 note C4 (60) velocity 100 goes on", "m1 @- note C4 (60) velocity 100 from earlier measure, goes on",
                    "m2 @- note C4 (60) velocity 100 from earlier measure, ends at 2"};
        c.meters = {"9/16", "8/16", "9/16"};
        cases.push_back(c);
    }
    {
        Case c{"4/4 cut after two beats by a change to 3/4: a bar of 2/4", {{4, 2}}, {}, {}, {}, ""};
        c.music.timesig(576, 3, 2).noteon(0, 0, 60, 100).noteoff(10, 0, 60);
        c.music.noteon(0, 0, 62, 100).noteoff(0, 0, 62);
        c.events = {"m2 @0 note C4 (60) velocity 100 length 10", "m2 @10 note D4 (62) velocity 100 length 0"};
        c.meters = {"4/4", "2/4", "3/4"};
        cases.push_back(c);
    }
    {
        Case c{"3/4 from tick 7: the cut measure is one sixteenth, rounded", {{4, 2}}, {}, {}, {}, rounding};
        c.music.noteon(3, 0, 60, 100).timesig(4, 3, 2).noteoff(3, 0, 60);
        c.events = {"m0 @3 note C4 (60) velocity 100 goes on", "m1 @- note C4 (60) velocity 100 from earlier measure, ends at 3"};
        c.meters = {"1/16", "3/4"};
        cases.push_back(c);
    }
    {
        Case c{"4/4 restated at tick 7 cuts nothing", {{4, 2}}, {}, {}, {}, ""};
        c.music.timesig(7, 4, 2).noteon(3, 0, 60, 100).noteoff(500, 0, 60);
        c.events = {"m0 @10 note C4 (60) velocity 100 goes on", "m1 @- note C4 (60) velocity 100 from earlier measure, ends at 126"};
        c.meters = {"4/4", "4/4"};
        cases.push_back(c);
    }
    for (Case& c : cases) {
        // The signatures are in the first track chunk, which holds the map:
        // a format 0 file.
        Track all;
        for (const Signature& s : c.start)
            all.timesig(0, s.numerator, s.power);
        all.raw(c.music.bytes()).end();
        Converted out = convert(Smf(0, 96).track(all).bytes());
        EXPECT_EQ(out.status, 0) << c.what;
        EXPECT_EQ(trackevents(out.song, 0), c.events) << c.what;
        EXPECT_EQ(meters(out.song, 0), c.meters) << c.what;
        EXPECT_EQ(diagnostics(out.messages), c.diagnostics) << c.what;
        EXPECT_TRUE(out.song.valid()) << c.what;
    }
}

TEST(Bars, RestatedSignaturesInsideAMeasureAreNoChange)
{
    // 6/8 in force, then 4/4 and 6/8 at one tick inside measure 1: the last
    // one counts and restates 6/8, so no measure is cut. Format 0, 96 units
    // per beat; a note from 400 to 700.
    //   4d546864 00000006 0000 0001 0060  4d54726b 00000026
    //   00 ff5804 06031808   8310 ff5804 04021808   00 ff5804 06031808
    //   00 903c64   822c 803c00   00 ff2f00
    Track t;
    t.timesig(0, 6, 3).timesig(400, 4, 2).timesig(0, 6, 3).noteon(0, 0, 60, 100).noteoff(300, 0, 60).end();
    const Bytes midi = Smf(0, 96).track(t).bytes();
    ASSERT_EQ(midi.size(), 14u + 8 + 0x26);
    Converted c = convert(midi);
    EXPECT_EQ(trackevents(c.song, 0), (Lines{"m1 @112 note C4 (60) velocity 100 goes on",
                                             "m2 @- note C4 (60) velocity 100 from earlier measure, ends at 124"}));
    EXPECT_EQ(meters(c.song, 0), (Lines{"6/8", "6/8", "6/8"}));
    EXPECT_EQ(diagnostics(c.messages), "");
}

TEST(Bars, PositionsInAVeryLongMeasureAreExact)
{
    // 200/2 is 38400 units, a hundred 4/4 bars: a note at offset 33000 is
    // in bar 85 at position 360, and its beat reaches into bar 86. Format
    // 0, 96 units per beat:
    //   4d546864 00000006 0000 0001 0060  4d54726b 00000016
    //   00 ff5804 c8011808   828168 903c64   60 803c00   00 ff2f00
    Track t;
    t.timesig(0, 200, 1).noteon(33000, 0, 60, 100).noteoff(96, 0, 60).end();
    const Bytes midi = Smf(0, 96).track(t).bytes();
    ASSERT_EQ(midi.size(), 14u + 8 + 0x16);
    Converted c = convert(midi);
    EXPECT_EQ(trackevents(c.song, 0), (Lines{"m85 @360 note C4 (60) velocity 100 goes on",
                                             "m86 @- note C4 (60) velocity 100 from earlier measure, ends at 72"}));
    EXPECT_EQ(meters(c.song, 0), Lines(87, "4/4"));
    EXPECT_EQ(diagnostics(c.messages), "");
}

TEST(Bars, TheRoundingWarningComesFirstAndOnlyForTheSong)
{
    struct Case {
        const char* what;
        Track conductor, music;
        std::string diagnostics;
    };
    std::vector<Case> cases;
    {
        Case c{"before the song-wide pass's own warnings", {}, {}, rounding + "warning: invalid time signature ignored\n"};
        c.conductor.timesig(0, 0, 2).timesig(7, 3, 2).end();
        c.music.noteon(0, 0, 60, 100).noteoff(96, 0, 60).end();
        cases.push_back(c);
    }
    {
        Case c{"a rounded measure after the song's end says nothing", {}, {}, ""};
        c.conductor.timesig(2 * 384 + 7, 3, 2).end();
        c.music.noteon(0, 0, 60, 100).noteoff(96, 0, 60).text(1000, 1, "words").end();
        cases.push_back(c);
    }
    {
        Case c{"a song without an end says nothing", {}, {}, ""};
        c.conductor.timesig(7, 3, 2).trackname(0, "Empty").end(2000);
        c.music.text(100, 1, "words").end();
        cases.push_back(c);
    }
    {
        Case c{"a measure starting at the song's end counts", {}, {}, rounding};
        c.conductor.timesig(384, 3, 2).timesig(7, 2, 2).end();
        c.music.control(384, 0, 7, 100).end();
        cases.push_back(c);
    }
    for (Case& c : cases) {
        Converted out = convert(format1(96, c.conductor, {c.music}));
        EXPECT_EQ(diagnostics(out.messages), c.diagnostics) << c.what;
        EXPECT_EQ(out.status, 0) << c.what;
        if (!c.diagnostics.empty()) {
            EXPECT_EQ(out.messages.rfind("load midi channel 16  \r" + c.diagnostics.substr(0, rounding.size()), 0), 0u)
                << c.what << ": right after the song-wide pass's progress line";
        }
    }
}

TEST(Bars, LongSongsGroupShortMeasures)
{
    struct Case {
        const char* what;
        int measures;            // of 1/4, each with a note of half a beat at its start
        std::size_t bars;
        std::string meter;
        Lines firstbar;
    } cases[] = {
        {"200 measures fit: 200 bars of 1/4", 200, 200, "1/4", {"@0 note C4 (60) velocity 100 length 48"}},
        {"300 measures do not: 75 bars of 4/4", 300, 75, "4/4",
         {"@0 note C4 (60) velocity 100 length 48", "@96 note C4 (60) velocity 100 length 48",
          "@192 note C4 (60) velocity 100 length 48", "@288 note C4 (60) velocity 100 length 48"}},
    };
    for (const Case& c : cases) {
        Track conductor;
        conductor.timesig(0, 1, 2).tempo(96 * (c.measures - 1), 400000).end();
        Track music;
        for (int i = 0; i < c.measures; ++i)
            music.noteon(i == 0 ? 0 : 48, 0, 60, 100).noteoff(48, 0, 60);
        music.end();
        // A note of channel 2 ends at the start of measure 2: on a bar line
        // of the 1/4 song (so it ends with bar 1), inside bar 0 when grouped.
        Track other;
        other.noteon(0, 1, 50, 90).noteoff(192, 1, 50).end();
        Converted out = convert(format1(96, conductor, {music, other}));
        EXPECT_EQ(diagnostics(out.messages), "") << c.what;
        EXPECT_EQ(out.song.songs[0].tracks[0].measures.size(), c.bars) << c.what;
        EXPECT_EQ(meters(out.song, 0), Lines(c.bars, c.meter)) << c.what;
        EXPECT_EQ(meters(out.song, 16), Lines(c.bars, c.meter)) << c.what << ": the song-wide track";
        EXPECT_EQ(measureevents(out.song, 0, 0), Lines(c.firstbar.begin(), c.firstbar.end())) << c.what;
        EXPECT_EQ(trackevents(out.song, 16), (Lines{"m" + std::to_string(c.bars - 1) + " @" +
                                                    (c.meter == "1/4" ? "0" : "288") + " tempo 150 bpm"}))
            << c.what;
        if (c.meter == "1/4")
            EXPECT_EQ(trackevents(out.song, 1), (Lines{"m0 @0 note D3 (50) velocity 90 goes on",
                                                       "m1 @- note D3 (50) velocity 90 from earlier measure, ends at 96"}));
        else
            EXPECT_EQ(trackevents(out.song, 1), (Lines{"m0 @0 note D3 (50) velocity 90 length 192"}));
    }
}

// Whether a song of short measures ends past the bars a track stores is
// told by its last event that counts: a note-off counts only when it stops
// a note, whatever the track it is in.
TEST(Bars, TheEventsThatCountDecideTheGrouping)
{
    struct Case {
        const char* what;
        bool stray;  // the late note-off stops nothing
        bool sysex;  // a system exclusive message at the start
        std::size_t bars; // of channel 1: its 200 measures of 1/4 grouped, four to a bar, or not
    } cases[] = {
        {"a note stopped in measure 300", false, false, 50},
        {"the same after a system exclusive message", false, true, 50},
        {"a note-off in measure 300 that stops nothing", true, false, 200},
    };
    for (const Case& c : cases) {
        Track conductor;
        conductor.timesig(0, 1, 2).end();
        Track music;
        if (c.sysex)
            music.sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
        for (int i = 0; i < 200; ++i)
            music.noteon(i == 0 ? 0 : 48, 0, 60, 100).noteoff(48, 0, 60);
        music.end();
        // Another track: a note of 101 measures from measure 199, or a
        // note-off alone in measure 300.
        Track other;
        if (!c.stray)
            other.noteon(199 * 96, 1, 50, 90).noteoff(101 * 96, 1, 50);
        else
            other.noteoff(300 * 96, 1, 50);
        other.end();
        Converted out = convert(format1(96, conductor, {music, other}));
        EXPECT_EQ(out.song.songs[0].tracks[0].measures.size(), c.bars) << c.what;
    }
}

TEST(Bars, GroupingIsDecidedOnceForEveryTrack)
{
    // Channel 1 plays only at the start; channel 2 makes the song 257
    // measures long (3 of 2/4, then 3/4). Both tracks have bars of two 2/4
    // measures, and the run ended by the change to 3/4 ends in a shorter
    // group; measure 256 becomes bar 255, the last a track stores.
    Track conductor;
    conductor.timesig(0, 2, 2).timesig(3 * 192, 3, 2).end();
    Track early;
    early.noteon(200, 0, 60, 100).noteoff(10, 0, 60).noteon(190, 0, 62, 100).noteoff(10, 0, 62).end();
    Track late;
    late.noteon(3 * 192 + 253 * 288, 1, 64, 100).noteoff(10, 1, 64).end();
    Converted c = convert(format1(96, conductor, {early, late}));
    EXPECT_EQ(trackevents(c.song, 0), (Lines{"m0 @200 note C4 (60) velocity 100 length 10",
                                             "m1 @16 note D4 (62) velocity 100 length 10"}));
    EXPECT_EQ(meters(c.song, 0), (Lines{"4/4", "2/4"}));
    // 3/4 is 12 sixteenths: one bar each.
    EXPECT_EQ(trackevents(c.song, 1), (Lines{"m255 @0 note E4 (64) velocity 100 length 10"}));
    EXPECT_EQ(c.song.songs[0].tracks[1].measures.size(), 256u);
    EXPECT_EQ(diagnostics(c.messages), "");
}
