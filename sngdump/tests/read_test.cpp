// Decoding song files: songs, song 0's settings, tracks, measures, events.
#include "songbuilder.h"

#include "sngformat/layout.h"
#include "sngformat/record.h"
#include "sngdump/describe.h"
#include "sngdump/song.h"

#include <gtest/gtest.h>

using namespace songtest;
using sngdump::EventKind;
using Lines = std::vector<std::string>;

TEST(SngdumpRead, EmptySongIsTheSmallestValidFile)
{
    Bytes file = SongFile().bytes();
    // The address table starts at byte 3176 and has 271 entries of two bytes, so the track data
    // would begin at 3176 + 542 = 3718.
    ASSERT_EQ(file.size(), 3718u);
    sngdump::Song song = sngdump::readsong(file);
    EXPECT_TRUE(song.valid()) << sngdump::problemlines(song);
    EXPECT_EQ(song.size, 3718u);
    for (int s = 0; s < 10; ++s)
        EXPECT_FALSE(song.hasdata[s]) << s;
    // A track's space runs from its own address to the next one, so equal addresses throughout
    // mean that no track has any.
    for (auto a : song.addresses)
        EXPECT_EQ(a, 0x122D);
    EXPECT_EQ(song.songs[0].settings.tempo(), 120);
    EXPECT_TRUE(song.songs[0].settings.templatename);
    EXPECT_EQ(song.songs[0].settings.name, "NEW SONG  ");
    for (int c = 0; c < 16; ++c) {
        // Index 9 is channel 10, the drum channel, which reads as 128.
        EXPECT_EQ(song.songs[0].settings.channels[c].program, c == 9 ? 128 : 0);
        EXPECT_EQ(song.songs[0].settings.channels[c].volume, 100);
        EXPECT_EQ(song.songs[0].settings.channels[c].pan, 15);
    }
    for (const auto& t : song.songs[0].tracks)
        EXPECT_TRUE(t.empty());
}

TEST(SngdumpRead, TheTemplatesAgree)
{
    // The builder's record is written out from the format's tables on its
    // own; the reader keeps its own copy. They must be the same bytes.
    Bytes mine = templaterecord();
    // Must come before std::equal, which takes as many bytes from the second range as the first
    // one has and does not check that they exist.
    ASSERT_EQ(mine.size(), sngformat::recordsize);
    EXPECT_TRUE(std::equal(mine.begin(), mine.end(), sngformat::recordtemplate().begin()));
}

TEST(SngdumpRead, SongSettings)
{
    // An empty name leaves the template's in place, and the flag tells this from a name that was
    // set. A name of ten letters has no closing zero byte, so the reader must stop at the field's
    // end.
    struct Case {
        const char* name; // as given to the converter
        const char* expected;
        bool templatename;
    } cases[] = {
        {"", "NEW SONG  ", true},
        {"ABC", "ABC", false},            // followed by seven 0x00
        {"TENLETTERS", "TENLETTERS", false}, // fills the field, no terminator
    };
    for (const Case& c : cases) {
        SongFile f;
        // Program 5 is asked for on the drum channel to show that it has no effect there, while
        // volume and pan of that channel are still taken.
        f.name(c.name).tempo(240).channel(3, 41, 127, 0).channel(9, 5, 90, 30);
        sngdump::Song song = sngdump::readsong(f.bytes());
        EXPECT_TRUE(song.valid()) << sngdump::problemlines(song);
        EXPECT_EQ(song.songs[0].settings.name, c.expected);
        EXPECT_EQ(song.songs[0].settings.templatename, c.templatename);
        EXPECT_EQ(song.songs[0].settings.tempo(), 240);
        // The byte holds the tempo less 30, so the upper limit of 240 is stored as 210.
        EXPECT_EQ(song.songs[0].settings.tempobyte, 210);
        EXPECT_EQ(song.songs[0].settings.channels[3].program, 41);
        EXPECT_EQ(song.songs[0].settings.channels[3].volume, 127);
        EXPECT_EQ(song.songs[0].settings.channels[3].pan, 0);
        EXPECT_EQ(song.songs[0].settings.channels[9].program, 128); // the drum channel always
        EXPECT_EQ(song.songs[0].settings.channels[9].pan, 30);
    }
}

TEST(SngdumpRead, WorkedEventBytes)
{
    // The encodings as tunepack writes them, decoded.
    struct Case {
        Ev bytes;
        // Decides how controller 107 is read. On the song-wide track it is a tempo, the value plus
        // 30: 0x78 = 120 gives 150 bpm. On other tracks it stays a controller.
        bool songwide;
        const char* line;
    } cases[] = {
        {raw(0x60, 0xE4, 0x60, 0x78), false, "96: note C4 (60) velocity 100 length 96"},
        {raw(0x2C, 0xE5, 0x64, 0x78), false, "300: note C4 (60) velocity 100 length 100"},
        {raw(0x20, 0xE5, 0xFE, 0x79), false, "288: note C4 (60) velocity 100 goes on"},
        {raw(0xFE, 0xE5, 0xFE, 0x79), false, "510: note C4 (60) velocity 100 from earlier measure, goes on"},
        {raw(0xFE, 0xE5, 0x60, 0x78), false, "510: note C4 (60) velocity 100 from earlier measure, ends at 96"},
        {raw(0x00, 0x40, 0x6B, 0x78), true, "0: tempo 150 bpm"},
        {raw(0x00, 0x10, 0x00, 0x40), false, "0: pitch bend 0"},
        {raw(0x00, 0x30, 0x80, 0x02), false, "0: program 128 drum kit"},
        {note(0, 0, 0, 0), false, "0: note C-1 (0) velocity 0 length 0"},
        {note(511, 127, 127, 1), false, "511: note G9 (127) velocity 126 length 1"},
        {note(0, 61, 1, 384), false, "0: note C#4 (61) velocity 0 length 384"},
        {pitch(5, 0), false, "5: pitch bend -8192"},
        {pitch(5, 16383), false, "5: pitch bend +8191"},
        {aftertouch(100, 64), false, "100: aftertouch 64"},
        {program(256, 127), false, "256: program 127 (Gunshot)"},
        {program(0, 32), false, "0: program 32 (Acoustic Bass)"},
        {program(0, 0), false, "0: program 0 (Acoustic Grand Piano)"},
        {control(1, 7, 100), false, "1: control 7 (volume) value 100"},
        {control(1, 10, 127), false, "1: control 10 (pan) value 127"},
        {control(1, 64, 127), false, "1: control 64 (sustain) value 127"},
        {control(1, 107, 20), false, "1: control 107 value 20"}, // a plain controller off the song-wide track
        {control(1, 3, 0), false, "1: control 3 value 0"},
        {polyaftertouch(2, 69, 50), false, "2: poly aftertouch A4 (69) pressure 50"},
        {tempo(0, 40), true, "0: tempo 40 bpm"},
        {tempo(0, 240), true, "0: tempo 240 bpm"},
    };
    for (const Case& c : cases) {
        int t = c.songwide ? 16 : 0;
        // Each row is a song of its own with a single event, so no row can affect the next. Rows
        // whose first byte is not 0xFE, the low part of position 510, must bring no problem at
        // all.
        sngdump::Song song = sngdump::readsong(SongFile().track(t, Track{{measure({c.bytes})}}).bytes());
        // A continuation alone in the song has no note to join, and one
        // that goes on has no measure to go on in: the only problems.
        for (const sngdump::Problem& p : song.problems)
            EXPECT_TRUE(c.bytes[0] == 0xFE && (p.message.find("comes from an earlier measure") != std::string::npos ||
                                               p.message.find("goes on, but") != std::string::npos))
                << c.line << "\n" << sngdump::problemlines(song);
        // The next line reads measure 0, so a missing measure has to stop the test.
        ASSERT_EQ(song.songs[0].tracks[t].measures.size(), 1u);
        EXPECT_EQ(sngdump::eventlines(song.songs[0].tracks[t].measures[0]), Lines{c.line});
    }
}

TEST(SngdumpRead, DrumTrackNotesNameTheirDrum)
{
    // The drum map covers keys 35 to 81, and the rows test both ends and the keys just outside.
    // Track numbers count from 0, so 9 is channel 10 and 10 is channel 11.
    struct Case {
        const char* what;
        int track;
        Ev bytes;
        const char* line;
    } cases[] = {
        {"bass drum", 9, note(0, 36, 110, 24), "0: note C2 (36) Bass Drum 1 velocity 110 length 24"},
        {"first of the map", 9, note(0, 35, 100, 24), "0: note B1 (35) Acoustic Bass Drum velocity 100 length 24"},
        {"last of the map", 9, note(0, 81, 100, 24), "0: note A5 (81) Open Triangle velocity 100 length 24"},
        {"below the map", 9, note(0, 34, 100, 24), "0: note A#1 (34) velocity 100 length 24"},
        {"above the map", 9, note(0, 82, 100, 24), "0: note A#5 (82) velocity 100 length 24"},
        {"goes on", 9, notegoeson(288, 49, 90), "288: note C#3 (49) Crash Cymbal 1 velocity 90 goes on"},
        {"the same key off the drum track", 0, note(0, 36, 110, 24), "0: note C2 (36) velocity 110 length 24"},
        {"the same key on channel 11", 10, note(0, 36, 110, 24), "0: note C2 (36) velocity 110 length 24"},
        {"drum kit", 9, drumkit(0), "0: program 128 drum kit"},
    };
    for (const Case& c : cases) {
        sngdump::Song song = sngdump::readsong(SongFile().track(c.track, Track{{measure({c.bytes})}}).bytes());
        EXPECT_TRUE(song.valid()) << c.what << "\n" << sngdump::problemlines(song);
        ASSERT_EQ(song.songs[0].tracks[c.track].measures.size(), 1u) << c.what;
        // The track is passed along because the measure alone does not tell eventlines whether to
        // name drums.
        EXPECT_EQ(sngdump::eventlines(song.songs[0].tracks[c.track].measures[0], c.track), Lines{c.line}) << c.what;
    }
}

TEST(SngdumpRead, EventFieldsAndOffsets)
{
    SongFile f;
    // The note at 96 is written before the program change at 0. The checks below find them in that
    // order, so events keep their stored order and are not sorted by position.
    f.track(2, Track{{measure({note(96, 60, 100, 96), program(0, 5)}), measure({notefromearlier(62, 80, 48)}, 0x12)}});
    Bytes file = f.bytes();
    sngdump::Song song = sngdump::readsong(file);
    // Measure 1's note comes from an earlier measure, where no note goes on.
    ASSERT_EQ(sngdump::problemlines(song),
              "problem at 0x000E96: track 2, measure 1: note D4 (62) velocity 80 comes from an earlier measure, but no "
              "such note goes on from measure 0 (it begins with its measure)\n");
    const sngdump::Track& t = song.songs[0].tracks[2];
    // Tracks 0 and 1 are empty and take no space, so track 2 gets the very start of the track
    // data.
    EXPECT_EQ(t.offset, sngformat::trackdataoffset);
    EXPECT_EQ(t.written, 24u); // two headers, three events, the end record
    EXPECT_EQ(t.space, 32u);
    EXPECT_TRUE(t.hasend);
    // The end record gives the number of the last measure, not how many there are: two measures,
    // index 1.
    EXPECT_EQ(t.endindex, 1);
    ASSERT_EQ(t.measures.size(), 2u);
    EXPECT_EQ(t.measures[0].offset, 3718u);
    // Measure 0 takes 4 bytes of header and two events of 4. The note behind this header is then
    // at 3734, the 0x000E96 of the problem above.
    EXPECT_EQ(t.measures[1].offset, 3718u + 12);
    EXPECT_EQ(t.measures[1].numerator(), 3);
    EXPECT_EQ(t.measures[1].denominator(), 4);
    const sngdump::Event& n = t.measures[0].events[0];
    EXPECT_EQ(n.offset, 3722u);
    EXPECT_EQ(n.kind, EventKind::note);
    EXPECT_EQ(n.key, 60);
    EXPECT_EQ(n.velocity, 100);
    EXPECT_EQ(n.position, 96);
    EXPECT_EQ(n.length, 96);
    EXPECT_FALSE(n.fromearlier());
    EXPECT_FALSE(n.goeson());
    EXPECT_EQ(t.measures[0].events[1].kind, EventKind::program);
    EXPECT_EQ(t.measures[0].events[1].program(), 5);
    const sngdump::Event& c = t.measures[1].events[0];
    EXPECT_TRUE(c.fromearlier());
    // For a note from an earlier measure the length is the position in this measure where it ends.
    EXPECT_EQ(c.length, 48);
    EXPECT_TRUE(song.hasdata[0]);
    for (int s = 1; s < 10; ++s)
        EXPECT_FALSE(song.hasdata[s]);
    // Track 2 must have data, and the three others looked at must be empty.
    for (int k : {0, 1, 2, 16})
        EXPECT_TRUE(song.songs[0].tracks[k].empty() == (k != 2)) << k;
}

TEST(SngdumpRead, MeterCodes)
{
    // The low four bits of the code are the numerator less one, and the high part is 1 for
    // quarters, 2 for eighths and 3 for sixteenths. So 52 = 0x34 gives 5/16. The rows 16, 31 and
    // 63 test numerators 1 and 16, the ends of the range.
    struct Case {
        int code;
        int numerator;
        int denominator;
        const char* text;
    } cases[] = {
        {19, 4, 4, "4/4"}, {18, 3, 4, "3/4"}, {37, 6, 8, "6/8"}, {34, 3, 8, "3/8"},
        {52, 5, 16, "5/16"}, {16, 1, 4, "1/4"}, {31, 16, 4, "16/4"}, {63, 16, 16, "16/16"},
    };
    for (const Case& c : cases) {
        sngdump::Song song = sngdump::readsong(SongFile().track(5, Track{{measure({}, c.code)}}).bytes());
        EXPECT_TRUE(song.valid()) << c.text << "\n" << sngdump::problemlines(song);
        const sngdump::Measure& m = song.songs[0].tracks[5].measures.at(0);
        EXPECT_EQ(m.numerator(), c.numerator);
        EXPECT_EQ(m.denominator(), c.denominator);
        EXPECT_EQ(sngdump::metertext(m), c.text);
    }
}

TEST(SngdumpRead, TrackLengthsAndPadding)
{
    // Tracks of 8 bytes (8 of padding), 16 (none), 20 (12) and 32 (none),
    // one after the other; empty tracks between them take no space.
    SongFile f;
    // The figures at the line ends count the header, the events and the end record at 4 bytes
    // each. Lengths that are already a multiple of 16 get no padding.
    f.track(0, emptymeasures(1))                                                   // 4 + 4
        .track(1, Track{{measure({note(0, 60, 64, 10), note(0, 64, 64, 10)})}})     // 4 + 8 + 4
        .track(3, Track{{measure({note(0, 60, 64, 10), note(0, 64, 64, 10), note(0, 67, 64, 10)})}}) // 20
        .track(16, Track{{measure({}), measure({}), measure({tempo(0, 100), tempo(96, 90), tempo(192, 80), tempo(288, 70)})}}); // 3 headers + 4 events + 4
    Bytes file = f.bytes();
    sngdump::Song song = sngdump::readsong(file);
    ASSERT_TRUE(song.valid()) << sngdump::problemlines(song);
    struct Expect {
        int track;
        // written counts the bytes up to and including the end record; space adds the padding.
        // Track 2 is empty and has 0 for both.
        std::size_t written, space;
    } expected[] = {{0, 8, 16}, {1, 16, 16}, {2, 0, 0}, {3, 20, 32}, {16, 32, 32}};
    for (const Expect& e : expected) {
        EXPECT_EQ(song.songs[0].tracks[e.track].written, e.written) << e.track;
        EXPECT_EQ(song.songs[0].tracks[e.track].space, e.space) << e.track;
        // The builder and the reader work out the offsets separately, so this checks one against
        // the other.
        EXPECT_EQ(song.songs[0].tracks[e.track].offset, f.trackoffset(e.track)) << e.track;
    }
    EXPECT_EQ(file.size(), 3718u + 16 + 16 + 32 + 32);
    // The tracks take 96 bytes, which is 6 units of 16. Entry 17 belongs to song 1, and with no
    // tracks behind song 0 it and the last entry, 270, both hold the end of the data.
    EXPECT_EQ(song.addresses[17], 0x122D + 6);
    EXPECT_EQ(song.addresses[270], 0x122D + 6);
}

TEST(SngdumpRead, MeasuresAbove255AreNotStoredButCounted)
{
    // 300 measures: 0 to 255 are stored, the end record counts all 300;
    // 1100 measures: the 10-bit index of the end record has wrapped (75).
    for (int count : {256, 257, 300, 1024, 1100}) {
        Track t = emptymeasures(count);
        // An event in the last stored measure shows that the limit does not cut off measure 255 or
        // its contents.
        t.measures[255].events.push_back(note(0, 60, 100, 96));
        sngdump::Song song = sngdump::readsong(SongFile().track(4, t).bytes());
        EXPECT_TRUE(song.valid()) << count << "\n" << sngdump::problemlines(song);
        EXPECT_EQ(song.songs[0].tracks[4].measures.size(), 256u);
        // For 1100 measures the last index is 1099, and 1099 - 1024 = 75. The file must still pass
        // as valid, although the index is below the 256 measures stored.
        EXPECT_EQ(song.songs[0].tracks[4].endindex, (count - 1) % 1024);
        EXPECT_EQ(song.songs[0].tracks[4].measures[255].index, 255);
        EXPECT_EQ(song.songs[0].tracks[4].measures[255].events.size(), 1u);
    }
}

TEST(SngdumpRead, ATrackOfMoreThan32768Bytes)
{
    // 9000 events: the track's length does not fit 16 signed bits.
    Track t = emptymeasures(3);
    // The number i serves as the bend value, so a lost or repeated event would show in the last
    // one. It stays below the limit of 16383, and i % 384 keeps positions inside a 4/4 measure.
    for (int i = 0; i < 9000; ++i)
        t.measures[1].events.push_back(pitch(i % 384, i));
    Bytes file = SongFile().track(0, t).track(1, emptymeasures(1)).bytes();
    sngdump::Song song = sngdump::readsong(file);
    ASSERT_TRUE(song.valid()) << sngdump::problemlines(song);
    // 36000 bytes of events, three headers and the end record.
    EXPECT_EQ(song.songs[0].tracks[0].written, 4u * 9000 + 16);
    EXPECT_EQ(song.songs[0].tracks[0].measures[1].events.size(), 9000u);
    EXPECT_EQ(song.songs[0].tracks[0].measures[1].events[8999].bend(), 8999 - 8192);
    // 36016 is 2251 times 16, so there is no padding and track 1 follows directly.
    EXPECT_EQ(song.songs[0].tracks[1].offset, 3718u + 36016);
}

TEST(SngdumpRead, NotesOverBarLines)
{
    // A note from measure 2 position 288 to measure 4 position 96.
    Track t = emptymeasures(5);
    // Position 0x120 = 288, with the going-on marker as length. Each later piece repeats key and
    // velocity, and measure 3 needs a piece of its own though the note neither starts nor ends
    // there.
    t.measures[2].events = {raw(0x20, 0xE5, 0xFE, 0x79)};
    t.measures[3].events = {raw(0xFE, 0xE5, 0xFE, 0x79)};
    t.measures[4].events = {raw(0xFE, 0xE5, 0x60, 0x78)};
    sngdump::Song song = sngdump::readsong(SongFile().track(0, t).bytes());
    // Valid because the chain has no gap; a piece from an earlier measure with no such note going
    // on before it is reported as a problem.
    ASSERT_TRUE(song.valid()) << sngdump::problemlines(song);
    const auto& m = song.songs[0].tracks[0].measures;
    EXPECT_EQ(sngdump::eventlines(m[2]), Lines{"288: note C4 (60) velocity 100 goes on"});
    EXPECT_EQ(sngdump::eventlines(m[3]), Lines{"510: note C4 (60) velocity 100 from earlier measure, goes on"});
    EXPECT_EQ(sngdump::eventlines(m[4]), Lines{"510: note C4 (60) velocity 100 from earlier measure, ends at 96"});
}

TEST(SngdumpRead, NoDataAndANullPointer)
{
    // The length of 100 must be ignored when there is no data. The reader then gives a song of
    // size 0 with one problem at offset 0, so callers can treat it like any other invalid file.
    sngdump::Song song = sngdump::readsong(nullptr, 100);
    EXPECT_EQ(song.size, 0u);
    ASSERT_EQ(song.problems.size(), 1u);
    EXPECT_EQ(song.problems[0].offset, 0u);
}
