// sng2mid on songs built with the test helpers: the MIDI file's tracks, the
// song's bars, notes over bar lines, tempo changes, meters, drums, empty
// tracks, damaged and refused song files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "damagedsongs.h"
#include "midilisting.h"
#include "sng2mid/midisong.h"
#include "sng2mid/songevents.h"
#include "sng2mid/timeline.h"
#include "songbuilder.h"
#include "sngdump/describe.h"
#include "sngdump/song.h"

namespace {

using namespace songtest;
using sng2midtest::convertsong;
using sng2midtest::Lines;
using sng2midtest::trackof;

// Bar 0 lasts 384 units and bar 1, with code 0x12 for 3/4, lasts 288, so both MIDI tracks end at
// 672. Tempo 150 is written as 60000000 / 150 = 400000 microseconds per beat.
TEST(SongMidi, WholeSong)
{
    SongFile f;
    f.name("DEMO").tempo(150).channel(0, 32, 90, 20);
    // The note at 288 stays open at the end of bar 0 and its continuation lasts 48 units into bar
    // 1, so one note must come out, ending at 384 + 48 = 432, with no note-off or second note-on
    // at the bar line.
    f.track(0, Track{{measure({note(0, 60, 100, 96), notegoeson(288, 64, 80), control(96, 64, 127)}),
                      measure({notefromearlier(64, 80, 48), pitch(0, 8192 + 512)}, 0x12)}});
    // Event times count from their own bar: the tempo at 192 in bar 1 lands at 384 + 192 = 576, as
    // 60000000 / 100 = 600000.
    f.track(16, Track{{measure({}), measure({tempo(192, 100)}, 0x12)}});
    const sng2midtest::Converted c = convertsong(f.bytes());
    EXPECT_EQ(c.status, 0) << c.messages;
    EXPECT_EQ(c.messages, "");
    // The whole listing is compared in order, so the order at one time counts too: at 96 the
    // note-off comes before the controller.
    EXPECT_EQ(c.midi, (Lines{
                          "t0 @0 header 1 2 96",
                          "t1 @0 text 3 \"DEMO\"",
                          "t1 @0 tempo 400000",
                          "t1 @0 meter 4/4 24 8",
                          "t1 @384 meter 3/4 24 8",
                          "t1 @576 tempo 600000",
                          "t1 @672 end",
                          "t2 @0 text 3 \"channel 1\"",
                          "t2 @0 program 0 32",
                          "t2 @0 control 0 7 90",
                          "t2 @0 control 0 10 85",
                          "t2 @0 noteon 0 60 100",
                          "t2 @96 noteoff 0 60 0",
                          "t2 @96 control 0 64 127",
                          "t2 @288 noteon 0 64 80",
                          "t2 @384 pitchbend 0 8704",
                          "t2 @432 noteoff 0 64 0",
                          "t2 @672 end",
                      }));
}

TEST(SongMidi, BarsFollowTheirMeterCodes)
{
    struct Case {
        const char* what;
        // In the rows that name a meter, the low hex digit is the number of beats less one and the
        // high digit picks the beat: 1 a quarter (96 units), 2 an eighth (48), 3 a sixteenth (24).
        // So 0x36 is 7/16 and lasts 7 * 24 = 168.
        std::vector<int> codes;       // the meter codes of bars 0, 1, ...
        std::vector<std::uint32_t> starts; // where each starts, then the song's end
        // A time signature is expected only where the meter changes: three bars of 4/4 give one
        // line. A change from 3/4 to 6/8 gives a new line even though both bars last 288 units.
        Lines meters;                 // the time signatures written
    } cases[] = {
        {"4/4 throughout", {0x13, 0x13, 0x13}, {0, 384, 768, 1152}, {"@0 meter 4/4 24 8"}},
        {"3/4 then 6/8 then 3/4", {0x12, 0x25, 0x12}, {0, 288, 576, 864},
         {"@0 meter 3/4 24 8", "@288 meter 6/8 12 8", "@576 meter 3/4 24 8"}},
        {"7/16 and 2/4", {0x36, 0x11}, {0, 168, 360}, {"@0 meter 7/16 6 8", "@168 meter 2/4 24 8"}},
        {"16/4, the longest code", {0x1F, 0x13}, {0, 1536, 1920}, {"@0 meter 16/4 24 8", "@1536 meter 4/4 24 8"}},
        {"a code that names no meter counts as 4/4", {0x05, 0x13}, {0, 384, 768}, {"@0 meter 4/4 24 8"}},
        {"1/4", {0x10, 0x10, 0x10, 0x10}, {0, 96, 192, 288, 384}, {"@0 meter 1/4 24 8"}},
    };
    for (const Case& c : cases) {
        Track t;
        for (int code : c.codes)
            t.measures.push_back(measure({note(0, 60, 100, 12)}, code));
        SongFile f;
        // The bars go on track 2 alone, with no song-wide track in the file, so the meters have to
        // come from an ordinary track.
        f.track(2, t);
        const sngdump::Song song = sngdump::readsong(f.bytes());
        const sng2mid::BarTimeline timeline(song.songs[0]);
        // Stops the test on a wrong bar count, since the loop below asks for the start of each bar
        // by its index.
        ASSERT_EQ(timeline.count(), static_cast<int>(c.codes.size())) << c.what;
        // The loop goes one past the last bar on purpose: the start at index count() is the song's
        // end, which is why starts has one entry more than codes.
        for (std::size_t b = 0; b <= c.codes.size(); ++b)
            EXPECT_EQ(timeline.start(static_cast<int>(b)), c.starts[b]) << c.what << ", bar " << b;
        const sng2midtest::Converted out = convertsong(f.bytes());
        Lines meters;
        // The converter's output is checked as well as the timeline, so a meter computed correctly
        // but written at the wrong time still fails.
        for (const std::string& l : trackof(out.midi, 1))
            if (l.find(" meter ") != std::string::npos)
                meters.push_back(l);
        EXPECT_EQ(meters, c.meters) << c.what;
        // Each bar's note at the bar's start.
        Lines ons;
        for (std::size_t b = 0; b < c.codes.size(); ++b)
            ons.push_back("@" + std::to_string(c.starts[b]) + " noteon 2 60 100");
        // Song track 2 is the only one with notes, so it becomes MIDI track 2, straight after the
        // track of tempos and meters. The channel 2 in the expected lines comes from the song
        // track's own number, counted from 0.
        Lines got;
        for (const std::string& l : trackof(out.midi, 2))
            if (l.find(" noteon ") != std::string::npos)
                got.push_back(l);
        EXPECT_EQ(got, ons) << c.what;
    }
}

// The song-wide track decides a bar's meter as far as its bars reach; past them the ordinary
// track's code holds. Track 0 says 4/4 throughout, so the 288 units of bars 0 and 1 can only come
// from track 16.
TEST(SongMidi, TimelineTakesTheSongWideTracksMeters)
{
    SongFile f;
    f.track(0, Track{{measure({}, 0x13), measure({}, 0x13), measure({}, 0x13)}});
    f.track(16, Track{{measure({}, 0x12), measure({}, 0x25)}});
    const sng2mid::BarTimeline t(sngdump::readsong(f.bytes()).songs[0]);
    ASSERT_EQ(t.count(), 3);
    EXPECT_EQ(t.metercode(0), 0x12); // track 16 has bars 0 and 1
    EXPECT_EQ(t.metercode(1), 0x25);
    EXPECT_EQ(t.metercode(2), 0x13); // only track 0 has bar 2
    EXPECT_EQ(t.end(), 288u + 288u + 384u);
}

// A note that crosses a bar line is stored in parts, one in each bar, and songnotes has to join
// them. A continuation's length counts from the start of its own bar: 96 in bar 1 means an end at
// 384 + 96 = 480.
TEST(SongMidi, NotesOverBarLinesBecomeOneNote)
{
    struct Case {
        const char* what;
        // The 1/16 case is the exception to 4/4: its bar 0 lasts 24 units, so the continuation
        // would end at 24 + 2 = 26, before the start at 27. The end is raised to the start, giving
        // a note of no length instead of a negative one.
        std::vector<Measure> bars; // of track 0, all 4/4
        // The continuation of 510 in the middle bar leaves its note open, and the 384 in bar 2
        // ends it at 768 + 384 = 1152. A bar without a continuation closes the note at the end of
        // the bar before: 384, not 768.
        Lines notes;               // channel key velocity start end
    } cases[] = {
        {"within a bar", {measure({note(96, 60, 100, 96)})}, {"0 60 100 96 192"}},
        {"over one bar line", {measure({notegoeson(288, 60, 100)}), measure({notefromearlier(60, 100, 96)})},
         {"0 60 100 288 480"}},
        {"over three bars",
         {measure({notegoeson(288, 60, 100)}), measure({notefromearlier(60, 100, 510)}),
          measure({notefromearlier(60, 100, 384)})},
         {"0 60 100 288 1152"}},
        {"the continuation missing: ends with its last bar",
         {measure({notegoeson(288, 60, 100)}), measure({note(0, 62, 90, 10)})},
         {"0 60 100 288 384", "0 62 90 384 394"}},
        {"a continuation two bars late is a note of its own",
         {measure({notegoeson(288, 60, 100)}), measure({}), measure({notefromearlier(60, 100, 48)})},
         {"0 60 100 288 384", "0 60 100 768 816"}},
        {"a continuation without its start begins with its bar",
         {measure({}), measure({notefromearlier(60, 100, 48)})}, {"0 60 100 384 432"}},
        {"never ending: to the end of its last bar", {measure({notegoeson(0, 60, 100)})}, {"0 60 100 0 384"}},
        {"two notes of one key over the bar line keep their order",
         {measure({notegoeson(0, 60, 100), notegoeson(100, 60, 50)}),
          measure({notefromearlier(60, 100, 10), notefromearlier(60, 50, 20)})},
         {"0 60 100 0 394", "0 60 50 100 404"}},
        {"no length", {measure({note(50, 60, 100, 0)})}, {"0 60 100 50 50"}},
        {"a start past the end of a 1/16 bar, ending early in the next bar",
         {measure({notegoeson(27, 60, 100)}, 0x30), measure({notefromearlier(60, 100, 2)})}, {"0 60 100 27 27"}},
        {"velocity 0 as stored becomes 1", {measure({note(0, 60, 0, 10)})}, {"0 60 1 0 10"}},
    };
    for (const Case& c : cases) {
        SongFile f;
        f.track(0, Track{c.bars});
        Lines got;
        // The list is compared unsorted, so the order songnotes returns is part of the check. For
        // two notes of one key over a bar line, the velocities show which end went to which note:
        // 100 ends at 394 and 50 at 404.
        for (const sng2mid::Note& n : sng2mid::songnotes(sngdump::readsong(f.bytes()).songs[0]))
            got.push_back(std::to_string(n.channel) + " " + std::to_string(n.key) + " " + std::to_string(n.velocity) +
                          " " + std::to_string(n.start) + " " + std::to_string(n.end));
        EXPECT_EQ(got, c.notes) << c.what;
    }
}

// The notes that sngdump's note listing and picture show of these songs
// (sngdump's Timeline tests): the same note-ons and note-offs in the MIDI
// file, and each problem as an error.
TEST(SongMidi, DamagedSongsGiveTheSameNotesAsSngdump)
{
    for (const DamagedSong& c : damagedsongs()) {
        // Both sides are turned into the same text: channel, key, velocity and time for a note-on,
        // and the same without velocity for a note-off, as the expected notes have no release
        // velocity.
        Lines ons, offs, wantons, wantoffs;
        for (const std::string& n : c.notes) {
            int track, key, velocity, start, end;
            std::istringstream(n) >> track >> key >> velocity >> start >> end;
            wantons.push_back(std::to_string(track) + " " + std::to_string(key) + " " + std::to_string(velocity) + " @" +
                              std::to_string(start));
            wantoffs.push_back(std::to_string(track) + " " + std::to_string(key) + " @" + std::to_string(end));
        }
        const sng2midtest::Converted out = convertsong(c.file.bytes());
        for (const std::string& l : out.midi) {
            int track, time, channel, key, velocity;
            char kind[16];
            // Six fields must match, which drops text, tempo, program and end lines. Controllers
            // and polyphonic aftertouch also have six and are dropped by their kind below. The
            // width 15 leaves room in kind for the closing zero.
            if (std::sscanf(l.c_str(), "t%d @%d %15s %d %d %d", &track, &time, kind, &channel, &key, &velocity) != 6)
                continue;
            // A note-on of velocity 0 ends a note in MIDI, so it is counted with the note-offs.
            if (std::string(kind) == "noteon" && velocity > 0)
                ons.push_back(std::to_string(channel) + " " + std::to_string(key) + " " + std::to_string(velocity) +
                              " @" + std::to_string(time));
            else if (std::string(kind) == "noteoff" || std::string(kind) == "noteon")
                offs.push_back(std::to_string(channel) + " " + std::to_string(key) + " @" + std::to_string(time));
        }
        // The MIDI file is ordered by time and the expected notes are listed whole, so the offs
        // can come in different orders. Sorting removes that difference but keeps duplicates, so a
        // missing or doubled note still fails.
        for (Lines* l : {&ons, &offs, &wantons, &wantoffs})
            std::sort(l->begin(), l->end());
        EXPECT_EQ(ons, wantons) << c.what;
        EXPECT_EQ(offs, wantoffs) << c.what;
        // A song with problems gives status 1 even though its MIDI file is written and its notes
        // have just been compared.
        EXPECT_EQ(out.status, c.problems.empty() ? 0 : 1) << c.what << "\n" << out.messages;
        for (const std::string& p : c.problems)
            EXPECT_NE(out.messages.find(p), std::string::npos) << c.what << ": " << p << "\n" << out.messages;
    }
}

TEST(SongMidi, NotesOfNoLengthAndAtOneTimeStayPlayable)
{
    // At one time a note's off comes before the next note's on, and a note
    // of no length has its on before its off.
    SongFile f;
    // At 96 the first note of key 60 ends and the second begins: were the on written first, the
    // off after it could end the new note. At 192 key 62 needs the opposite order, or its off
    // would come too early and the note would hang.
    f.track(0, Track{{measure({note(0, 60, 100, 96), note(96, 60, 100, 96), note(192, 62, 100, 0)})}});
    const sng2midtest::Converted c = convertsong(f.bytes());
    EXPECT_EQ(trackof(c.midi, 2), (Lines{"@0 text 3 \"channel 1\"", "@0 program 0 0", "@0 control 0 7 100",
                                        "@0 control 0 10 64", "@0 noteon 0 60 100", "@96 noteoff 0 60 0",
                                        "@96 noteon 0 60 100", "@192 noteoff 0 60 0", "@192 noteon 0 62 100",
                                        "@192 noteoff 0 62 0", "@384 end"}));
}

TEST(SongMidi, NotesOfOneKeyBegunTogetherComeLongestFirst)
{
    // A reader ends the last of the notes begun together first (tunepack
    // does), so the longest is written first and each note comes back whole;
    // other keys keep the song's order.
    SongFile f;
    // Key 60 begins three times, with lengths 48, 96 and 200 at velocities 100, 50 and 70. Those
    // notes share places one, three and four as 70, 50, 100, while key 64 keeps place two.
    f.track(0, Track{{measure({note(0, 60, 100, 48), note(0, 64, 80, 10), note(0, 60, 50, 96), note(0, 60, 70, 200)})}});
    Lines ons;
    for (const std::string& l : trackof(convertsong(f.bytes()).midi, 2))
        if (l.find(" note") != std::string::npos)
            ons.push_back(l);
    EXPECT_EQ(ons, (Lines{"@0 noteon 0 60 70", "@0 noteon 0 64 80", "@0 noteon 0 60 50", "@0 noteon 0 60 100",
                          "@10 noteoff 0 64 0", "@48 noteoff 0 60 0", "@96 noteoff 0 60 0", "@200 noteoff 0 60 0"}));
}

TEST(SongMidi, DrumsEmptyTracksAndEveryEventKind)
{
    SongFile f;
    // Volume and pan stand at the ends of their ranges, 127 and 0, 0 and 30, so a scale that
    // overshoots or wraps shows up here.
    f.channel(9, 0, 127, 0).channel(5, 127, 0, 30);
    f.track(9, Track{{measure({drumkit(0), note(0, 36, 110, 24), note(192, 38, 100, 24)})}});
    // The two empty bars still count for the song's length: every written track ends at 768,
    // although tracks 5 and 9 have only one bar of 384.
    f.track(3, Track{{measure({}), measure({})}}); // bars without events: no MIDI track
    // The bends 0 and 16383 are the ends of the 14-bit range. Controller 107 sets the tempo only
    // on the song-wide track, so here it must come out as an ordinary controller.
    f.track(5, Track{{measure({program(10, 5), control(20, 11, 64), pitch(30, 0), pitch(31, 16383), aftertouch(40, 77),
                               polyaftertouch(50, 61, 33), control(60, 107, 20)})}});
    const sng2midtest::Converted c = convertsong(f.bytes());
    EXPECT_EQ(c.status, 0) << c.messages;
    EXPECT_EQ(trackof(c.midi, 1), (Lines{"@0 text 3 \"NEW SONG  \"", "@0 tempo 500000", "@0 meter 4/4 24 8", "@768 end"}));
    // MIDI tracks follow the song's track numbers, not the order they were added in: track 5 comes
    // before track 9, which was filled first.
    EXPECT_EQ(trackof(c.midi, 2), (Lines{"@0 text 3 \"channel 6\"", "@0 program 5 127", "@0 control 5 7 0",
                                        "@0 control 5 10 127", "@10 program 5 5", "@20 control 5 11 64",
                                        "@30 pitchbend 5 0", "@31 pitchbend 5 16383", "@40 aftertouch 5 77",
                                        "@50 polyaftertouch 5 61 33", "@60 control 5 107 20", "@768 end"}));
    // Program 0 appears twice at time 0: once from the channel's settings and once from the drum
    // kit event inside the track.
    EXPECT_EQ(trackof(c.midi, 3), (Lines{"@0 text 3 \"channel 10\"", "@0 program 9 0", "@0 control 9 7 127",
                                        "@0 control 9 10 0", "@0 program 9 0", "@0 noteon 9 36 110",
                                        "@24 noteoff 9 36 0", "@192 noteon 9 38 100", "@216 noteoff 9 38 0",
                                        "@768 end"}));
    EXPECT_EQ(trackof(c.midi, 4), Lines{});
}

TEST(SongMidi, PanComesBackToWhatTheConverterStoresAgain)
{
    for (int pan = 0; pan <= 30; ++pan) {
        const int midi = sng2mid::midipan(pan);
        EXPECT_GE(midi, 0);
        EXPECT_LE(midi, 127);
        // Integer division folds several MIDI values into one pan, and midipan must pick one that
        // folds back. Pan 20 is written as 85: 85 * 15 + 31 = 1306, and 1306 / 63 gives 20 again.
        EXPECT_EQ((midi * 15 + 31) / 63, pan) << pan; // the converter's scale
    }
    EXPECT_EQ(sng2mid::midipan(0), 0);
    EXPECT_EQ(sng2mid::midipan(15), 64);
    EXPECT_EQ(sng2mid::midipan(30), 127);
    EXPECT_EQ(sng2mid::midipan(200), 127); // a damaged record
}

TEST(SongMidi, OtherSongsOfTheFile)
{
    SongFile second;
    // 60000000 / 90 is 666666.67, and the fraction is cut off, hence the 666666 expected below.
    second.name("SECOND").tempo(90).track(1, Track{{measure({note(0, 64, 80, 96)}, 0x12)}});
    SongFile f;
    // Song 0 has key 60 on track 0 and song 3 has key 64 on track 1, so reading the wrong song
    // could not pass.
    f.track(0, Track{{measure({note(0, 60, 100, 96)})}}).song(3, second);
    const sng2midtest::Converted c = convertsong(f.bytes(), 3);
    EXPECT_EQ(c.status, 0) << c.messages;
    EXPECT_EQ(trackof(c.midi, 1), (Lines{"@0 text 3 \"SECOND\"", "@0 tempo 666666", "@0 meter 3/4 24 8", "@288 end"}));
    EXPECT_EQ(trackof(c.midi, 2), (Lines{"@0 text 3 \"channel 2\"", "@0 program 1 0", "@0 control 1 7 100",
                                        "@0 control 1 10 64", "@0 noteon 1 64 80", "@96 noteoff 1 64 0", "@288 end"}));

    const sng2midtest::Converted empty = convertsong(f.bytes(), 5);
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.messages, "error: song 5 holds no tracks\n");
    EXPECT_TRUE(empty.midi.empty());
}

TEST(SongMidi, DamagedSongFileConvertsWhatCanBeRead)
{
    SongFile f;
    // The raw event sits between two good notes: reading has to go on after it, or the note at 192
    // would be lost.
    f.track(0, Track{{measure({note(0, 60, 100, 96), raw(96, 0x00, 0x40, 0x7F), note(192, 62, 100, 96)})}});
    f.track(16, Track{{measure({control(0, 7, 100)})}}); // nothing but tempo belongs there
    const sng2midtest::Converted c = convertsong(f.bytes());
    EXPECT_EQ(c.status, 1);
    const std::string problems = sngdump::problemlines(sngdump::readsong(f.bytes()));
    // Without any problem lines the loop below would expect nothing, and the prefix check after it
    // would pass for every message.
    ASSERT_NE(problems, "");
    std::string expected;
    // Each problem line gets the prefix the converter prints. The length end + 1 - at takes the
    // newline along, so every line, the last included, has to end in one.
    for (std::size_t at = 0; at < problems.size();) {
        const std::size_t end = problems.find('\n', at);
        expected += "error: " + problems.substr(at, end + 1 - at);
        at = end + 1;
    }
    // Only the beginning is compared because the warning follows the errors. Its 2 counts the raw
    // event and controller 7 on the song-wide track.
    EXPECT_EQ(c.messages.substr(0, expected.size()), expected);
    EXPECT_NE(c.messages.find("warning: 2 events that no MIDI event can carry are left out\n"), std::string::npos)
        << c.messages;
    Lines ons;
    for (const std::string& l : trackof(c.midi, 2))
        if (l.find("note") != std::string::npos)
            ons.push_back(l);
    EXPECT_EQ(ons, (Lines{"@0 noteon 0 60 100", "@96 noteoff 0 60 0", "@192 noteon 0 62 100", "@288 noteoff 0 62 0"}));
}

TEST(SongMidi, RefusedSongFiles)
{
    struct Case {
        const char* what;
        // The first two files fail at the signature; the third has a good signature and fails only
        // when song 0 proves empty. No MIDI file may be left behind in any of them.
        Bytes file;
        std::string messages;
    } cases[] = {
        {"a MIDI file", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96}, "error: missing song file signature KORG9\n"},
        {"an empty file", Bytes{}, "error: missing song file signature KORG9\n"},
        {"a song file without tracks", SongFile().bytes(), "error: song 0 holds no tracks\n"},
    };
    for (const Case& c : cases) {
        const sng2midtest::Converted out = convertsong(c.file);
        EXPECT_EQ(out.status, 1) << c.what;
        EXPECT_EQ(out.messages, c.messages) << c.what;
        EXPECT_TRUE(out.midi.empty()) << c.what;
    }
    // A song file cut inside its tracks: the problems, then what was read.
    Bytes cut = SongFile().track(0, Track{{measure({note(0, 60, 100, 96)}), measure({note(0, 62, 100, 96)})}}).bytes();
    cut.resize(cut.size() - 16);
    const sng2midtest::Converted out = convertsong(cut);
    EXPECT_EQ(out.status, 1);
    // rfind with position 0 asks whether the text starts with this. The offset after 0x is left
    // open.
    EXPECT_EQ(out.messages.rfind("error: problem at 0x", 0), 0u) << out.messages;
}

} // namespace
