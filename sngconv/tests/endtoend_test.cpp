// Whole conversions: MIDI files assembled here, converted by the driver, and
// the song file decoded, per track and measure.
//
// Unless a test says otherwise the files have 96 units per beat, so that
// MIDI times are i3 positions: a 4/4 measure is 384 units.
#include <gtest/gtest.h>

#include "conversionhelpers.h"
#include "sngconv/songset.h"

namespace {

using namespace convtest;

constexpr int bar = 384; // one 4/4 measure at 96 units per beat

// ---- Tempo ------------------------------------------------------------------------

TEST(EndToEnd, TempoAtTheVeryStartIsTheSongTempoLaterOnesAreEvents)
{
    Track conductor;
    conductor.tempo(0, 600000)      // 100 bpm ...
        .tempo(0, 400000)           // ... replaced at the same place: 150 bpm
        .tempo(1, 500000)           // just after the start: an event
        .tempo(2 * bar - 1, 916)    // 65502 bpm, clamped to 240
        .tempo(bar, 2000000)        // 30 bpm, clamped to 40
        .end();
    Track music;
    music.noteon(0, 0, 60, 100).noteoff(96, 0, 60).end();
    Converted c = convert(format1(96, conductor, {music}));
    ASSERT_EQ(c.status, 0) << c.messages;
    EXPECT_EQ(c.song.songs[0].settings.tempo(), 150);
    EXPECT_EQ(trackevents(c.song, 16), (Lines{"m0 @1 tempo 120 bpm", "m2 @0 tempo 240 bpm", "m3 @0 tempo 40 bpm"}));
    EXPECT_TRUE(c.song.valid());
}

TEST(EndToEnd, TempoAtTheStartInAnotherTrackChunkCountsToo)
{
    // Tempo events are song-wide wherever they are; only the measures come
    // from the first chunk.
    Track conductor;
    conductor.end();
    Track music;
    music.tempo(0, 750000).noteon(0, 0, 60, 100).noteoff(96, 0, 60).end();
    Converted c = convert(format1(96, conductor, {music}));
    EXPECT_EQ(c.song.songs[0].settings.tempo(), 80);
    EXPECT_TRUE(c.song.songs[0].tracks[16].empty());
}

// ---- Song-start values of the channels ---------------------------------------------------

// Sequencers write 133 bpm as 451,128 microseconds per beat (132.9999) and
// 105 bpm as 571,429 (104.99998): rounded, they are 133 and 105 again, not
// 132 and 104. Format 0, a note at the start and one at beat 4.
TEST(EndToEnd, TempoIsRoundedToWholeBeatsPerMinute)
{
    Track t;
    t.tempo(0, 451128).noteon(0, 0, 60, 100).noteoff(96, 0, 60);
    t.tempo(288, 571429).noteon(0, 0, 62, 100).noteoff(96, 0, 62).end();
    const Bytes midi = Smf(0, 96).track(t).bytes();
    ASSERT_EQ(hexof(midi), "4d546864000000060000000100604d54726b0000002300ff510306e23800903c6460803c008220ff5103"
                           "08b82500903e6460803e0000ff2f00");
    Converted c = convert(midi);
    EXPECT_EQ(c.status, 0) << c.messages;
    EXPECT_EQ(c.song.songs[0].settings.tempobyte, 103);
    EXPECT_EQ(trackevents(c.song, 16), (Lines{"m1 @0 tempo 105 bpm"}));
    const auto& events = c.song.songs[0].tracks[16].measures.at(1).events;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].data2, 75);
}

TEST(EndToEnd, FirstProgramVolumeAndPanAtTheStartAreTheChannelsSettings)
{
    Track conductor;
    conductor.end();
    Track ch1;
    ch1.program(0, 0, 5)
        .control(0, 0, 7, 90)
        .control(0, 0, 10, 127) // scaled: 30
        .program(0, 0, 6)       // a second one at the start is an event
        .control(96, 0, 7, 80)
        .control(0, 0, 10, 127) // not scaled as an event
        .end();
    Track ch2;
    ch2.control(1, 1, 7, 70).control(0, 1, 10, 66).end(); // just after the start
    Track ch3;
    ch3.control(0, 2, 10, 64).control(0, 3, 10, 3).control(0, 4, 10, 0).end();
    Converted c = convert(format1(96, conductor, {ch1, ch2, ch3}));
    ASSERT_EQ(c.status, 0) << c.messages;

    const auto& channels = c.song.songs[0].settings.channels;
    EXPECT_EQ(channels[0].program, 5);
    EXPECT_EQ(channels[0].volume, 90);
    EXPECT_EQ(channels[0].pan, 30);
    EXPECT_EQ(trackevents(c.song, 0),
              (Lines{"m0 @0 program 6 (Harpsichord)", "m0 @96 control 7 (volume) value 80", "m0 @96 control 10 (pan) value 127"}));

    EXPECT_EQ(channels[1].volume, 100) << "a volume just after the start is no starting value";
    EXPECT_EQ(channels[1].pan, 15);
    EXPECT_EQ(trackevents(c.song, 1), (Lines{"m0 @1 control 7 (volume) value 70", "m0 @1 control 10 (pan) value 66"}));

    EXPECT_EQ(channels[2].pan, 15);
    EXPECT_EQ(channels[3].pan, 1);
    EXPECT_EQ(channels[4].pan, 0);
    EXPECT_TRUE(c.song.songs[0].tracks[2].empty());
}

TEST(EndToEnd, BankSelectIsNeverAnEvent)
{
    Track conductor;
    conductor.end();
    Track music;
    music.control(0, 0, 0, 1)
        .control(0, 0, 32, 2)
        .program(0, 0, 10)
        .control(96, 0, 0, 3)
        .control(0, 0, 32, 4)
        .program(0, 0, 11)
        .control(bar, 0, 0, 5)
        .end();
    Converted c = convert(format1(96, conductor, {music}));
    EXPECT_EQ(c.song.songs[0].settings.channels[0].program, 10);
    EXPECT_EQ(trackevents(c.song, 0), (Lines{"m0 @96 program 11 (Vibraphone)"}));
}

TEST(EndToEnd, ChannelTenPlaysTheDrumKit)
{
    Track conductor;
    conductor.end();
    Track drums;
    drums.program(0, 9, 0).noteon(0, 9, 36, 100).noteoff(48, 9, 36).program(144, 9, 33).noteon(0, 9, 38, 90).noteoff(
        48, 9, 38).end();
    Converted c = convert(format1(96, conductor, {drums}));
    EXPECT_EQ(c.song.songs[0].settings.channels[9].program, 128);
    EXPECT_EQ(trackevents(c.song, 9), (Lines{"m0 @0 note C2 (36) velocity 100 length 48", "m0 @192 program 128 drum kit",
                                             "m0 @192 note D2 (38) velocity 90 length 48"}));
}

TEST(EndToEnd, EveryKindOfChannelEvent)
{
    Track conductor;
    conductor.end();
    Track music;
    music.pitchbend(0, 2, 8192 + 512)
        .aftertouch(10, 2, 64)
        .polyaftertouch(10, 2, 60, 50)
        .control(10, 2, 64, 127)
        .pitchbend(10, 2, 0)
        .end();
    Converted c = convert(format1(96, conductor, {music}));
    EXPECT_EQ(trackevents(c.song, 2),
              (Lines{"m0 @0 pitch bend +512", "m0 @10 aftertouch 64", "m0 @20 poly aftertouch C4 (60) pressure 50",
                     "m0 @30 control 64 (sustain) value 127", "m0 @40 pitch bend -8192"}));
}

// ---- Notes ------------------------------------------------------------------------------------

TEST(EndToEnd, NotesEndingOnABarLineEndWithThePreviousMeasure)
{
    Track conductor;
    conductor.end();
    Track music;
    music.noteon(0, 0, 60, 100)
        .noteoff(bar, 0, 60)        // 0 .. bar 1: one event of length 384
        .noteon(0, 0, 62, 100)
        .noteoff(bar, 0, 62)        // bar 1 .. bar 2
        .noteon(0, 0, 64, 100)
        .noteoff(0, 0, 64)          // zero length on bar 2: stays there
        .noteon(300, 0, 65, 100)
        .noteoff(bar + 84, 0, 65)   // bar 2 + 300 .. bar 4: two measures
        .end();
    Converted c = convert(format1(96, conductor, {music}));
    EXPECT_EQ(trackevents(c.song, 0), (Lines{
                                          "m0 @0 note C4 (60) velocity 100 length 384",
                                          "m1 @0 note D4 (62) velocity 100 length 384",
                                          "m2 @0 note E4 (64) velocity 100 length 0",
                                          "m2 @300 note F4 (65) velocity 100 goes on",
                                          "m3 @- note F4 (65) velocity 100 from earlier measure, ends at 384",
                                      }));
    EXPECT_EQ(c.song.songs[0].tracks[0].measures.size(), 4u) << "no measure behind the last note's end";
}

TEST(EndToEnd, NotesOverSeveralMeasures)
{
    Track conductor;
    conductor.end();
    Track music;
    // Measure 2 position 288 to measure 4 position 96.
    music.noteon(2 * bar + 288, 0, 60, 100).noteoff(2 * bar - 192, 0, 60).end();
    Converted c = convert(format1(96, conductor, {music}));
    EXPECT_EQ(trackevents(c.song, 0), (Lines{
                                          "m2 @288 note C4 (60) velocity 100 goes on",
                                          "m3 @- note C4 (60) velocity 100 from earlier measure, goes on",
                                          "m4 @- note C4 (60) velocity 100 from earlier measure, ends at 96",
                                      }));
    EXPECT_EQ(c.song.songs[0].tracks[0].measures[0].events.size(), 0u);
}

TEST(EndToEnd, NotesNeverStoppedGoOnAndStopsWithoutAStartAreDropped)
{
    Track conductor;
    conductor.end();
    Track music;
    music.noteon(96, 0, 60, 100)   // never stopped
        .noteon(0, 0, 62, 100)
        .noteoff(96, 0, 62)         // a normal note behind it
        .noteoff(0, 0, 62)          // a second stop of it: redundant
        .noteoff(308, 1, 64)        // a stop without a start, at bar 1 + 116
        .control(bar, 0, 7, 100)    // the file ends in bar 2
        .end();
    Converted c = convert(format1(96, conductor, {music}));
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(diagnostics(c.messages), "") << "neither kind is worth a warning";
    EXPECT_EQ(trackevents(c.song, 0), (Lines{
                                          "m0 @96 note C4 (60) velocity 100 goes on",
                                          "m0 @96 note D4 (62) velocity 100 length 96",
                                          "m2 @116 control 7 (volume) value 100",
                                      }));
    // The stop stops nothing: no note in any measure, and channel 2 has
    // nothing else, so it has no pass.
    EXPECT_TRUE(trackevents(c.song, 1).empty());
    EXPECT_EQ(passlines(c.messages), (Lines{"load midi channel 16  \r", "load midi channel 0  \r"}));
}

TEST(EndToEnd, FourHundredEightyUnitsPerBeat)
{
    Track conductor;
    conductor.end();
    Track music;
    // 240 units after the start of measure 1, a beat long; then the last
    // unit of measure 2, which is position 383 (truncated), up to the bar line.
    music.noteon(4 * 480 + 240, 0, 60, 100).noteoff(480, 0, 60).noteon(3119, 0, 61, 100).noteoff(1, 0, 61).end();
    Converted c = convert(format1(480, conductor, {music}));
    EXPECT_EQ(trackevents(c.song, 0), (Lines{
                                          "m1 @48 note C4 (60) velocity 100 length 96",
                                          "m2 @383 note C#4 (61) velocity 100 length 1",
                                      }));
}

// ---- The song name -------------------------------------------------------------------------

TEST(EndToEnd, SongNameFromTheFirstChunksFirstNonEmptyTrackName)
{
    struct Case {
        const char* what;
        Track first, second;
        std::string name; // the name field up to its first 0x00
    };
    std::vector<Case> cases;
    {
        Case c{"cut to ten characters", {}, {}, "Moonlight "};
        c.first.trackname(0, "").text(0, 1, "a text").trackname(10, "Moonlight Sonata").trackname(0, "Later").end();
        c.second.trackname(0, "Second").end();
        cases.push_back(c);
    }
    {
        Case c{"in Latin-1", {}, {}, "Fur Elise"};
        c.first.trackname(0, "F\xfcr Elise").end();
        cases.push_back(c);
    }
    {
        Case c{"a name that folds to nothing names nothing: a later one does", {}, {}, "Later"};
        c.first.trackname(0, "\xe4\xb8\xad\xe6\x96\x87").trackname(0, "\xc2\xa0  ").trackname(0, "Later").end();
        cases.push_back(c);
    }
    {
        Case c{"a name in the second chunk only: the file's name", {}, {}, "in"};
        c.first.text(0, 1, "a text").end();
        c.second.trackname(0, "Second").end();
        cases.push_back(c);
    }
    for (Case& c : cases) {
        Converted out = convert(format1(96, c.first, {c.second}));
        EXPECT_EQ(out.song.songs[0].settings.name, c.name) << c.what;
    }
}

// The track name "Für Elise" in UTF-8, cut inside nothing: the display
// shows "Fur Elise", and the field ends in one 0x00.
TEST(EndToEnd, SongNameInUtf8IsFoldedToAscii)
{
    Track t;
    t.trackname(0, "F\xc3\xbcr Elise").noteon(0, 0, 60, 100).noteoff(96, 0, 60).end();
    const Bytes midi = Smf(0, 96).track(t).bytes();
    ASSERT_EQ(hexof(midi),
              "4d546864000000060000000100604d54726b0000001a00ff030a46c3bc7220456c69736500903c6460803c0000ff2f00");
    Converted c = convert(midi);
    EXPECT_EQ(c.status, 0) << c.messages;
    const std::size_t field = 16 + 0x35;
    ASSERT_GE(c.file.size(), field + 10);
    EXPECT_EQ(Bytes(c.file.begin() + field, c.file.begin() + field + 10),
              (Bytes{'F', 'u', 'r', ' ', 'E', 'l', 'i', 's', 'e', 0x00}));
}

TEST(EndToEnd, MeasuresCarryTheirTimeSignatures)
{
    struct Case {
        const char* what;
        int numerator, power;  // the time signature at the start
        int measure;           // its length at 96 units per beat
        std::string meter;
    } cases[] = {
        {"3/4", 3, 2, 288, "3/4"},
        {"6/8", 6, 3, 288, "6/8"},
        {"2/4", 2, 2, 192, "2/4"},
        {"5/4", 5, 2, 480, "5/4"},
        {"4/4", 4, 2, 384, "4/4"},
        {"16/16", 16, 4, 384, "16/16"},
        {"2/2: the code has no halves, a 4/4 bar is as long", 2, 1, 384, "4/4"},
    };
    for (const Case& c : cases) {
        Track conductor;
        conductor.timesig(0, c.numerator, c.power).tempo(2 * c.measure, 400000).end();
        Track music;
        music.noteon(c.measure / 2, 0, 60, 100).noteoff(c.measure, 0, 60).end();
        Converted out = convert(format1(96, conductor, {music}));
        EXPECT_EQ(trackevents(out.song, 0), (Lines{"m0 @" + std::to_string(c.measure / 2) + " note C4 (60) velocity 100 goes on",
                                                   "m1 @- note C4 (60) velocity 100 from earlier measure, ends at " +
                                                       std::to_string(c.measure / 2)}))
            << c.what;
        EXPECT_EQ(meters(out.song, 0), Lines(2, c.meter)) << c.what;
        EXPECT_EQ(meters(out.song, 16), Lines(3, c.meter)) << c.what << ": the song-wide track";
    }
}

TEST(EndToEnd, ChangeInsideAMeasureEndsItThere)
{
    // 4/4, then 3/4 from 576, half-way through measure 1. Measure 1 is cut
    // short: a bar of two beats, 2/4. Measure 2 starts at 576 in 3/4, and
    // the times from 576 on belong to it.
    Track conductor;
    conductor.timesig(0, 4, 2).timesig(576, 3, 2).tempo(324, 400000).end(); // tempo at 900
    Track music;
    music.noteon(500, 0, 59, 100)        // measure 1, position 116
        .noteoff(10, 0, 59)
        .noteon(90, 0, 60, 100)          // 600: measure 2, position 24
        .noteoff(10, 0, 60)
        .noteon(158, 0, 62, 100)         // 768: measure 2, position 192
        .noteoff(10, 0, 62)
        .noteon(122, 0, 64, 100)         // 900: measure 3, position 36
        .noteoff(10, 0, 64)
        .end();
    Converted c = convert(format1(96, conductor, {music}));
    EXPECT_EQ(trackevents(c.song, 0), (Lines{"m1 @116 note B3 (59) velocity 100 length 10",
                                             "m2 @24 note C4 (60) velocity 100 length 10",
                                             "m2 @192 note D4 (62) velocity 100 length 10",
                                             "m3 @36 note E4 (64) velocity 100 length 10"}));
    EXPECT_EQ(meters(c.song, 0), (Lines{"4/4", "2/4", "3/4", "3/4"}));
    EXPECT_EQ(meters(c.song, 16), (Lines{"4/4", "2/4", "3/4", "3/4"}));
    EXPECT_EQ(diagnostics(c.messages), "") << "two beats are whole sixteenths";
}

TEST(EndToEnd, TimeSignaturesOfLaterChunksDoNotCount)
{
    Track conductor;
    conductor.end();
    Track music;
    music.timesig(0, 3, 2).noteon(0, 0, 60, 100).noteoff(bar + 10, 0, 60).end();
    Converted c = convert(format1(96, conductor, {music}));
    EXPECT_EQ(meters(c.song, 0), (Lines{"4/4", "4/4"}));
}

// ---- The passes ------------------------------------------------------------------------------------

TEST(EndToEnd, OnlyTheChannelsInUseHaveAPass)
{
    Track conductor;
    conductor.tempo(0, 500000).end();
    Track music;
    music.noteon(0, 0, 60, 100).noteoff(96, 0, 60).noteon(0, 9, 36, 100).noteoff(96, 9, 36).end();
    Converted c = convert(format1(96, conductor, {music}));
    EXPECT_EQ(passlines(c.messages),
              (Lines{"load midi channel 16  \r", "load midi channel 0  \r", "load midi channel 9  \r"}));
    EXPECT_EQ(trackevents(c.song, 0), (Lines{"m0 @0 note C4 (60) velocity 100 length 96"}));
    EXPECT_EQ(trackevents(c.song, 9), (Lines{"m0 @96 note C2 (36) velocity 100 length 96"}));

    Track silent;
    silent.trackname(0, "Silence").end();
    Converted none = convert(Smf(0, 96).track(silent).bytes());
    EXPECT_EQ(passlines(none.messages), (Lines{"load midi channel 16  \r"}));
    EXPECT_EQ(none.song.songs[0].settings.name, "Silence");
}

TEST(EndToEnd, FormatZeroAndFormatTwo)
{
    Track all;
    all.trackname(0, "Zero").timesig(0, 3, 2).program(0, 2, 7).noteon(0, 2, 60, 100).noteoff(288, 2, 60).end();
    for (int format : {0, 2}) {
        Converted c = convert(Smf(format, 96).track(all).bytes());
        EXPECT_EQ(c.status, 0) << format;
        EXPECT_EQ(c.song.songs[0].settings.name, "Zero");
        EXPECT_EQ(c.song.songs[0].settings.channels[2].program, 7);
        EXPECT_EQ(trackevents(c.song, 2), (Lines{"m0 @0 note C4 (60) velocity 100 length 288"}));
        EXPECT_EQ(meters(c.song, 2), (Lines{"3/4"}));
    }
}

// ---- What the file cannot hold exactly ------------------------------------------------------------------

TEST(EndToEnd, OffsetsPast65535UnitsAreNotWrapped)
{
    // At 19200 units per beat a 4/4 measure is 76800 units long: the
    // offsets of the last half beat and more lie beyond 16 bits.
    Track conductor;
    conductor.end();
    Track music;
    music.noteon(67200, 0, 60, 100)      // 3.5 beats
        .noteoff(9600, 0, 60)            // half a beat
        .control(76800 + 70000, 0, 7, 90)  // measure 2, 3.65 beats
        .end();
    Converted c = convert(format1(19200, conductor, {music}));
    EXPECT_EQ(trackevents(c.song, 0), (Lines{"m0 @336 note C4 (60) velocity 100 length 48",
                                             "m2 @350 control 7 (volume) value 90"}));
    EXPECT_EQ(diagnostics(c.messages), "");
}

TEST(EndToEnd, LongMeasuresAreSplitIntoBarsWithoutAWord)
{
    // 6/4 is 576 units, longer than a bar can hold: two bars of 3/4. What
    // lay past position 511 and wrapped is now in the second bar.
    Track conductor;
    conductor.timesig(0, 6, 2).end();
    Track late;
    late.noteon(528, 0, 60, 100).noteoff(24, 0, 60).noteon(0, 1, 62, 100).noteoff(24, 1, 62).end();
    Converted c = convert(format1(96, conductor, {late}));
    EXPECT_EQ(diagnostics(c.messages), "");
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(trackevents(c.song, 0), (Lines{"m1 @240 note C4 (60) velocity 100 length 24"}));
    EXPECT_EQ(trackevents(c.song, 1), (Lines{"m1 @264 note D4 (62) velocity 100 length 24"}));
    EXPECT_EQ(meters(c.song, 0), (Lines{"3/4", "3/4"}));
}

TEST(EndToEnd, MeasuresPast32767AreDroppedNotWrapped)
{
    // Measure 65539 would wrap to measure 3 in 16 bits. A fast tempo keeps
    // the pause short enough to be read.
    Track conductor;
    conductor.tempo(0, 1).end();
    Track music;
    music.noteon(3 * bar + 48, 0, 60, 100)
        .noteoff(48, 0, 60)
        .text(65539u * bar / 2 - 3 * bar - 96, 1, "half way")
        .noteon(65539u * bar / 2, 0, 61, 100)
        .noteoff(48, 0, 61)
        .end();
    Converted c = convert(format1(96, conductor, {music}));
    EXPECT_EQ(trackevents(c.song, 0), (Lines{"m3 @48 note C4 (60) velocity 100 length 48"})) << c.messages;
    EXPECT_EQ(c.song.songs[0].tracks[0].measures.size(), 4u);
    // The dropped note is not lost without a word.
    EXPECT_EQ(diagnostics(c.messages), "warning: song is longer than 256 measures; later measures are not stored\n"
                                       "note: 1 of 2 notes lie in bars 256 to 65539 and are not stored\n"
                                       "note: tempos above 240 bpm are played at 240 (the song plays 3 s longer)\n");
    EXPECT_EQ(c.status, 0);
}

// A note whose stop lies in a measure that no track can count goes on through
// every measure its track keeps: the track does not end in a continuation.
TEST(EndToEnd, ANoteStoppedPastTheLastCountableMeasureGoesOnThroughTheKeptOnes)
{
    // Reported as a fuzzing finding: the only chunk is cut (its length says
    // far more), and the note-off lies 699050 measures after the note.
    Track finding;
    finding.noteon(48, 0, 0, 6).running(2108, {100, 74}).event(0x0FFFFF8E, {0x80, 0, 0xFF});
    const Bytes midi = Smf(1, 96).ntracks(2).chunk("MTrk", finding.bytes(), 0x64804B00).bytes();
    ASSERT_EQ(hexof(midi), "4d546864000000060001000200604d54726b64804b0030900006903c644affffff0e8000ff");
    Converted c = convert(midi);
    EXPECT_TRUE(c.song.valid()) << sngdump::problemlines(c.song);
    Lines held{"m0 @48 note C-1 (0) velocity 6 goes on"};
    for (int m = 1; m < 256; ++m) {
        held.push_back("m" + std::to_string(m) + " @- note C-1 (0) velocity 6 from earlier measure, goes on");
        if (m == 5)
            held.push_back("m5 @236 note E7 (100) velocity 74 goes on");
    }
    EXPECT_EQ(trackevents(c.song, 0), held);
    EXPECT_EQ(c.song.songs[0].tracks[0].endindex, 255);

    // Other shapes of such a file, converted alone and continued in the
    // later songs. The note C4 starts at the song's start.
    constexpr std::uint32_t past = 37767u * bar; // measure 37767
    struct Case {
        const char* what;
        Bytes midi;
        int endindex; // of track 0 converted alone: a longer track keeps its count
    };
    Track own, note, off, single, grown, cursor, fast, other, longer;
    own.noteon(48, 0, 60, 100).noteon(2108, 0, 64, 90).noteoff(past - 2156, 0, 60).end();
    note.noteon(48, 0, 60, 100).noteon(2108, 0, 64, 90).end();
    off.noteoff(past, 0, 60).end();
    single.noteon(48, 0, 60, 100).noteon(2108, 1, 64, 90).noteoff(past - 2156, 0, 60).end();
    // The track holds the note's first measure already.
    grown.noteon(0, 0, 50, 80).noteon(bar + 10, 0, 60, 100).noteoff(5 * bar, 0, 50).noteoff(past - 6 * bar - 10, 0, 60).end();
    // The channel's cursor passes the measures the track does not hold yet
    // (a bend past the countable measures is dropped); the note D4 is never
    // stopped. A fast tempo keeps the pauses short enough to be read.
    fast.tempo(0, 1).end();
    cursor.noteon(0, 0, 60, 100).noteon(3 * bar, 0, 62, 90).pitchbend(32777u * bar - 3 * bar, 0, 0x2100)
        .noteoff(past - 32777u * bar, 0, 60).end();
    other.noteon(0, 0, 60, 100).control(300 * bar, 1, 7, 90).noteoff(past - 300 * bar, 0, 60).end();
    longer.noteon(0, 0, 60, 100).control(300 * bar, 0, 7, 90).noteoff(past - 300 * bar, 0, 60).end();
    const Case cases[] = {
        {"the stop in the note's track", format1(96, Track().end(), {own}), 255},
        {"the stop in another track", format1(96, Track().end(), {note, off}), 255},
        {"format 0", Smf(0, 96).track(single).bytes(), 255},
        {"the track past the note's first measure already", format1(96, Track().end(), {grown}), 255},
        {"the cursor past the measures held", format1(96, fast, {cursor}), 255},
        {"another channel past measure 256", format1(96, Track().end(), {other}), 255},
        {"the note's channel past measure 256", format1(96, Track().end(), {longer}), 300},
    };
    const std::string goeson = "@- note C4 (60) velocity 100 from earlier measure, goes on";
    for (const Case& k : cases) {
        c = convert(k.midi);
        EXPECT_TRUE(c.song.valid()) << k.what << "\n" << sngdump::problemlines(c.song);
        EXPECT_EQ(c.song.songs[0].tracks[0].measures.size(), 256u) << k.what;
        EXPECT_EQ(c.song.songs[0].tracks[0].endindex, k.endindex) << k.what;
        EXPECT_EQ(measureevents(c.song, 0, 255), Lines{goeson}) << k.what;

        testsupport::TempDir dir;
        const std::string in = dir.write("in.mid", k.midi);
        const std::string out = dir.file("out.sng");
        sngtest::CapturedMessages captured;
        sngconv::convertset({in}, out.c_str(), true, captured.messages);
        const sngdump::Song continued = sngdump::readsong(testsupport::TempDir::read(out));
        EXPECT_TRUE(continued.valid()) << k.what << ", continued\n" << sngdump::problemlines(continued);
        for (int s = 0; s < 10; ++s) {
            ASSERT_EQ(continued.songs[s].tracks[0].measures.size(), 256u) << k.what << ", continued, song " << s;
            EXPECT_EQ(continued.songs[s].tracks[0].measures[128].events.size(), 1u) << k.what << ", continued, song " << s;
        }
    }
}

// ---- Diagnostics ------------------------------------------------------------------------------------------

TEST(EndToEnd, EachProblemIsReportedOnceWhateverThePasses)
{
    Track conductor;
    conductor.end();
    Track music;
    for (int ch : {0, 1, 2})
        music.event(0, {0x90 | ch, 60, 0x90}).noteoff(96, ch, 60); // velocity 144
    music.end();
    Converted c = convert(format1(96, conductor, {music}));
    EXPECT_EQ(passlines(c.messages).size(), 4u);
    EXPECT_EQ(diagnostics(c.messages), "warning: invalid note velocity used\n");
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(trackevents(c.song, 1), (Lines{"m0 @96 note C4 (60) velocity 126 length 96"})) << "clamped to 127";
}

TEST(EndToEnd, DataBytesPast127AreTakenAs127)
{
    // Status bytes read as data: the reader warns, the song stays valid.
    Track conductor;
    conductor.end();
    Track music;
    music.event(0, {0xC0, 0x85})          // program 133: not the drum kit
        .event(0, {0xB0, 10, 0xFF})      // pan 255 at the start
        .event(0, {0xB0, 7, 0x89})       // volume 137
        .event(10, {0xB0, 7, 0x89})
        .event(0, {0x90, 0x90, 100})     // key 144
        .event(10, {0x80, 0x90, 0})
        .event(0, {0xD0, 0xA0})
        .event(0, {0xA0, 0x81, 0x82})
        .end();
    Converted c = convert(format1(96, conductor, {music}));
    EXPECT_EQ(c.song.songs[0].settings.channels[0].program, 127);
    EXPECT_EQ(c.song.songs[0].settings.channels[0].pan, 30);
    EXPECT_EQ(c.song.songs[0].settings.channels[0].volume, 127);
    EXPECT_EQ(trackevents(c.song, 0), (Lines{"m0 @10 control 7 (volume) value 127",
                                             "m0 @10 note G9 (127) velocity 100 length 10", "m0 @20 aftertouch 127",
                                             "m0 @20 poly aftertouch G9 (127) pressure 127"}));
    EXPECT_TRUE(c.song.valid());
}

TEST(EndToEnd, DamagedFileKeepsWhatWasReadBeforeTheDamage)
{
    Track conductor;
    conductor.trackname(0, "Damaged").end();
    Track music;
    music.noteon(0, 0, 60, 100)
        .noteoff(96, 0, 60)
        .noteon(0, 1, 62, 100)
        .noteoff(96, 1, 62)
        .noteon(0, 0, 64, 100)  // still sounding at the damage
        .program(96, 1, 7)
        .event(96, {0x90, 65});  // the file ends inside this event
    Bytes midi = format1(96, conductor, {music});
    Converted c = convert(midi);
    EXPECT_EQ(c.status, 1);
    EXPECT_TRUE(c.written);
    EXPECT_EQ(diagnostics(c.messages), "error: unexpected end of file\nnote: the file is damaged; the song ends in bar 0\n");
    EXPECT_EQ(passlines(c.messages),
              (Lines{"load midi channel 16  \r", "load midi channel 0  \r", "load midi channel 1  \r"}));
    EXPECT_EQ(c.song.songs[0].settings.name, "Damaged");
    EXPECT_EQ(trackevents(c.song, 0), (Lines{"m0 @0 note C4 (60) velocity 100 length 96",
                                             "m0 @192 note E4 (64) velocity 100 goes on"}));
    EXPECT_EQ(trackevents(c.song, 1), (Lines{"m0 @96 note D4 (62) velocity 100 length 96", "m0 @288 program 7 (Clavi)"}));
    EXPECT_TRUE(c.song.valid());
}

TEST(EndToEnd, TruncatedInTheMiddleOfATrack)
{
    Track conductor;
    conductor.end();
    Track music;
    for (int i = 0; i < 8; ++i)
        music.noteon(0, 0, 60 + i, 100).noteoff(96, 0, 60 + i);
    music.end();
    Bytes midi = format1(96, conductor, {music});
    midi.resize(midi.size() - 14); // cut inside the note-off of the seventh note
    Converted c = convert(midi);
    EXPECT_EQ(c.status, 1);
    ASSERT_TRUE(c.written);
    Lines events = trackevents(c.song, 0);
    ASSERT_GE(events.size(), 5u);
    EXPECT_EQ(events[0], "m0 @0 note C4 (60) velocity 100 length 96");
    EXPECT_EQ(events[4], "m1 @0 note E4 (64) velocity 100 length 96");
}

TEST(EndToEnd, CutFilesKeepEverythingTheyHold)
{
    struct Case {
        const char* what;
        Bytes midi;
        std::string hex; // the fixture the file was found as
        int status;
        std::string diagnostics;
        Lines track0, track1, track16;
    };
    std::vector<Case> cases;
    {
        // A 100-byte text cut by the end of the file ends its own track
        // only: the second note of track 1 comes after the cut in time.
        Track t1 = Track().tempo(0, 500000).noteon(0, 0, 60, 100).noteoff(96, 0, 60).noteon(384, 0, 62, 100).noteoff(96, 0, 62).end();
        Track t2 = Track().noteon(0, 1, 64, 100).noteoff(96, 1, 64).raw({0x00, 0xFF, 0x01, 0x64, 'a', 'b', 'c', 'd', 'e'});
        cases.push_back({"a meta event whose data run past the end of the file",
                         Smf(1, 96).track(t1).chunk("MTrk", t2.bytes(), 0x70).bytes(),
                         "4d546864000000060001000200604d54726b0000001c00ff510307a12000903c6460803c008300903e6460803e0000ff2f00"
                         "4d54726b00000070009140646081400000ff01646162636465",
                         0, "",
                         {"m0 @0 note C4 (60) velocity 100 length 96", "m1 @96 note D4 (62) velocity 100 length 96"},
                         {"m0 @0 note E4 (64) velocity 100 length 96"}, {}});
    }
    {
        // A tempo cut after its type byte is a tempo of 0, the slowest.
        Track t = Track().noteon(0, 0, 60, 100).noteoff(96, 0, 60).raw({0x60, 0xFF, 0x51});
        cases.push_back({"a tempo cut before its length", Smf(1, 96).chunk("MTrk", t.bytes(), 0x10).bytes(),
                         "4d546864000000060001000100604d54726b0000001000903c6460803c0060ff51", 1,
                         "error: unexpected end of file\nnote: the file is damaged; the song ends in bar 0\n",
                         {"m0 @0 note C4 (60) velocity 100 length 96"}, {},
                         {"m0 @192 tempo 40 bpm"}});
    }
    for (const Case& c : cases) {
        EXPECT_EQ(hexof(c.midi), c.hex) << c.what;
        Converted out = convert(c.midi);
        EXPECT_EQ(out.status, c.status) << c.what;
        EXPECT_EQ(diagnostics(out.messages), c.diagnostics) << c.what;
        ASSERT_TRUE(out.written) << c.what;
        EXPECT_EQ(trackevents(out.song, 0), c.track0) << c.what;
        EXPECT_EQ(trackevents(out.song, 1), c.track1) << c.what;
        EXPECT_EQ(trackevents(out.song, 16), c.track16) << c.what;
    }
}

TEST(EndToEnd, AHeaderCutInsideItsLengthSaysBoth)
{
    const Bytes midi{'M', 'T', 'h', 'd', 0, 0};
    ASSERT_EQ(hexof(midi), "4d5468640000");
    Converted c = convert(midi);
    EXPECT_EQ(c.status, 1);
    EXPECT_FALSE(c.written);
    EXPECT_EQ(diagnostics(c.messages), "error: unexpected end of file\nerror: illegal midi header\n");
}

} // namespace
