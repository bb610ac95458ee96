// The text listing and the JSON form.
#include "minijson.h"
#include "songbuilder.h"

#include "sngdump/output.h"
#include "sngdump/song.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace songtest;

namespace {

// Track 0 has two headers, three events and the end record, 24 bytes stored in 32; track 16 has 16
// bytes. With the 3718 bytes before them the file comes to 3766. Tests below rely on these sizes
// and on the order of the events.
SongFile smallsong()
{
    SongFile f;
    f.name("MY SONG").tempo(96).channel(0, 5, 90, 20);
    // A note over the bar line: it goes on in measure 0 and ends in measure 1.
    f.track(0, Track{{measure({notegoeson(0, 60, 100), control(5, 10, 64)}), measure({notefromearlier(60, 100, 20)}, 37)}});
    // Measure 0 is left without events, so the listing also has to show a measure header with
    // nothing under it.
    f.track(16, Track{{measure({}), measure({tempo(192, 150)})}});
    return f;
}

std::string text(const Bytes& file)
{
    std::ostringstream out;
    sngdump::printtext(out, sngdump::readsong(file), "my.sng");
    return out.str();
}

// Prints the song as JSON and parses it back, so the tests compare values instead of layout.
Json json(const Bytes& file)
{
    std::ostringstream out;
    sngdump::printjson(out, sngdump::readsong(file), "my.sng");
    Json j;
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns one. After a failed parse the caller goes on with whatever was parsed.
    EXPECT_TRUE(JsonParser(out.str()).parse(j)) << out.str();
    return j;
}

} // namespace

TEST(SngdumpOutput, Text)
{
    // The whole listing is compared, so column widths and line order count too. Channel 10 shows
    // program 128 without being set, and pan 15 is marked as the centre. The note in measure 1 has
    // a dash for its position, because the stored 510 marks a note from an earlier measure and is
    // no place in the bar.
    const char* expected =
        "song file my.sng: 3766 bytes\n"
        "songs with tracks: 0\n"
        "empty songs: 1 2 3 4 5 6 7 8 9\n"
        "song 0: name \"MY SONG\", tempo 96 bpm\n"
        "  channel  program                          volume  pan\n"
        "        1        5 Electric Piano 2             90   20\n"
        "        2        0 Acoustic Grand Piano        100   15 centre\n"
        "        3        0 Acoustic Grand Piano        100   15 centre\n"
        "        4        0 Acoustic Grand Piano        100   15 centre\n"
        "        5        0 Acoustic Grand Piano        100   15 centre\n"
        "        6        0 Acoustic Grand Piano        100   15 centre\n"
        "        7        0 Acoustic Grand Piano        100   15 centre\n"
        "        8        0 Acoustic Grand Piano        100   15 centre\n"
        "        9        0 Acoustic Grand Piano        100   15 centre\n"
        "       10      128 drum kit                    100   15 centre\n"
        "       11        0 Acoustic Grand Piano        100   15 centre\n"
        "       12        0 Acoustic Grand Piano        100   15 centre\n"
        "       13        0 Acoustic Grand Piano        100   15 centre\n"
        "       14        0 Acoustic Grand Piano        100   15 centre\n"
        "       15        0 Acoustic Grand Piano        100   15 centre\n"
        "       16        0 Acoustic Grand Piano        100   15 centre\n"
        "track 0 (channel 1): 2 measures, 24 bytes at 0x000E86\n"
        "  measure 0  4/4\n"
        "    s0 t0 m0    0  note C4 (60) velocity 100 goes on\n"
        "    s0 t0 m0    5  control 10 (pan) value 64\n"
        "  measure 1  6/8\n"
        "    s0 t0 m1    -  note C4 (60) velocity 100 from earlier measure, ends at 20\n"
        "track 16 (song-wide): 2 measures, 16 bytes at 0x000EA6\n"
        "  measure 0  4/4\n"
        "  measure 1  4/4\n"
        "    s0 t16 m1  192  tempo 150 bpm\n"
        "valid\n";
    EXPECT_EQ(text(smallsong().bytes()), expected);
}

TEST(SngdumpOutput, TextOfAnInvalidFile)
{
    Bytes file = smallsong().bytes();
    // Record 0 starts at byte 16, so this is byte 65, the 0x000041 of the report. The value means
    // 250 + 30 = 280 bpm.
    file[16 + 0x31] = 250; // tempo byte
    // Measure 0 takes 12 bytes, a header and two events, so measure 1's header starts here with
    // its number.
    file[3718 + 12] = 4;   // measure 1's header says 4
    std::string out = text(file);
    // The listing goes on counting by place and calls it measure 1, with the number from the
    // header added behind.
    EXPECT_NE(out.find("\n  measure 1  6/8  (header says 4)\n"), std::string::npos) << out;
    // The problems and the closing count are matched as one piece, so an extra problem caused by
    // either byte would fail the test. Messages about song 0's tracks leave out the song number.
    EXPECT_NE(out.find("\nproblem at 0x000041: song 0's tempo byte 0xFA gives 280 bpm (40 to 240)\n"
                       "problem at 0x000E92: track 0, measure header 0x04 0x60 0x00 0x25: measure 4 where measure 1 comes next\n"
                       "invalid: 2 problems\n"),
              std::string::npos)
        << out;
}

TEST(SngdumpOutput, TextNamesProgramsAndDrums)
{
    SongFile f;
    // Key 36 is used here and on track 9 below: the same key gets a drum name on the drum track
    // and none here.
    f.track(1, Track{{measure({program(0, 32), note(0, 36, 100, 96)})}});
    f.track(9, Track{{measure({drumkit(0), note(0, 36, 110, 24), note(192, 38, 100, 24)})}});
    const std::string out = text(f.bytes());
    EXPECT_NE(out.find("\n    s0 t1 m0    0  program 32 (Acoustic Bass)\n"
                       "    s0 t1 m0    0  note C2 (36) velocity 100 length 96\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\n    s0 t9 m0    0  program 128 drum kit\n"
                       "    s0 t9 m0    0  note C2 (36) Bass Drum 1 velocity 110 length 24\n"
                       "    s0 t9 m0  192  note D2 (38) Acoustic Snare velocity 100 length 24\n"),
              std::string::npos)
        << out;
}

TEST(SngdumpOutput, NamesWithOddBytes)
{
    // The space behind \xE9 also ends the escape, which would otherwise take in any hex digits
    // that follow. The nine characters fit the ten-byte name field.
    Bytes file = SongFile().name("CAF\xE9 \"X\"\\").bytes();
    EXPECT_NE(text(file).find("song 0: name \"CAF\\u00E9 \\\"X\\\"\\\\\", tempo 120 bpm\n"), std::string::npos);
    EXPECT_EQ(json(file)["song0"]["name"].s, u8"CAFé \"X\"\\"); // the byte 0xE9 read as Latin-1
    // The template's name is shown with its two trailing spaces and a remark, to tell it from a
    // name that was set.
    EXPECT_NE(text(SongFile().bytes()).find("song 0: name \"NEW SONG  \" (the template's), tempo 120 bpm\n"),
              std::string::npos);
}

TEST(SngdumpOutput, JsonFields)
{
    SongFile f = smallsong();
    // One event of each kind the song lacks so far, at positions 0 to 6. The position equals the
    // index used in the table of kinds below.
    f.track(9, Track{{measure({drumkit(0), pitch(1, 8192 + 100), aftertouch(2, 30), polyaftertouch(3, 62, 40), program(4, 7),
                              note(5, 36, 110, 24), note(6, 30, 100, 24)})}});
    Json j = json(f.bytes());
    // The order member holds the keys in the order they were read, so these checks fix the order
    // of the fields and not just their presence.
    EXPECT_EQ(j.order, (std::vector<std::string>{"file", "size", "valid", "songs", "song0", "tracks", "problems"}));
    EXPECT_EQ(j["file"].s, "my.sng");
    EXPECT_TRUE(j["valid"].b);
    ASSERT_EQ(j["songs"].items.size(), 10u);
    EXPECT_TRUE(j["songs"][0]["hasdata"].b);
    EXPECT_FALSE(j["songs"][9]["hasdata"].b);
    EXPECT_EQ(j["songs"][9]["song"].n, 9);

    const Json& s0 = j["song0"];
    EXPECT_EQ(s0.order, (std::vector<std::string>{"name", "templatename", "tempo", "tempobyte", "channels"}));
    EXPECT_EQ(s0["name"].s, "MY SONG");
    EXPECT_FALSE(s0["templatename"].b);
    EXPECT_EQ(s0["tempo"].n, 96);
    // The raw byte stands beside the decoded tempo: 96 - 30 = 66.
    EXPECT_EQ(s0["tempobyte"].n, 66);
    ASSERT_EQ(s0["channels"].items.size(), 16u);
    EXPECT_EQ(s0["channels"][0].order, (std::vector<std::string>{"channel", "program", "drumkit", "volume", "pan"}));
    // The channel field counts from 1 while the array index counts from 0.
    EXPECT_EQ(s0["channels"][0]["channel"].n, 1);
    EXPECT_EQ(s0["channels"][0]["program"].n, 5);
    EXPECT_EQ(s0["channels"][0]["volume"].n, 90);
    EXPECT_EQ(s0["channels"][0]["pan"].n, 20);
    // The drum channel is recognised by its place, without any setting in smallsong.
    EXPECT_TRUE(s0["channels"][9]["drumkit"].b);

    const Json& tracks = j["tracks"];
    ASSERT_EQ(tracks.items.size(), 17u);
    const Json& t0 = tracks[0];
    EXPECT_EQ(t0.order, (std::vector<std::string>{"track", "channel", "offset", "space", "written", "hasend", "endindex", "measures"}));
    EXPECT_EQ(t0["channel"].n, 1);
    EXPECT_EQ(t0["offset"].n, 3718);
    // The 24 written bytes rounded up to a multiple of 16.
    EXPECT_EQ(t0["space"].n, 32);
    EXPECT_EQ(t0["written"].n, 24);
    EXPECT_EQ(t0["endindex"].n, 1);
    // The song-wide track belongs to no channel, hence null and not a number.
    EXPECT_EQ(tracks[16]["channel"].type, Json::null);
    EXPECT_EQ(tracks[5]["measures"].items.size(), 0u);
    const Json& m1 = t0["measures"][1];
    EXPECT_EQ(m1.order, (std::vector<std::string>{"index", "offset", "metercode", "numerator", "denominator", "events"}));
    // 37 is 0x25: the low four bits hold the numerator less one, 5 + 1 = 6, and the high part 2
    // stands for eighths.
    EXPECT_EQ(m1["metercode"].n, 37);
    EXPECT_EQ(m1["numerator"].n, 6);
    EXPECT_EQ(m1["denominator"].n, 8);

    // Some fields depend on the event and not on its kind alone. The drum kit has no name field
    // while program 7 has one, and key 36 has a drumname while key 30, below the drum map, has
    // none.
    struct Kind {
        const Json& event;
        std::vector<std::string> fields; // after offset, pos, kind, bytes
    } kinds[] = {
        {t0["measures"][0]["events"][0], {"key", "keyname", "velocity", "length", "fromearlier", "goeson"}},
        {t0["measures"][0]["events"][1], {"controller", "value", "name"}},
        {tracks[16]["measures"][1]["events"][0], {"bpm"}},
        {tracks[9]["measures"][0]["events"][0], {"program", "bank", "drumkit"}},
        {tracks[9]["measures"][0]["events"][1], {"bend"}},
        {tracks[9]["measures"][0]["events"][2], {"pressure"}},
        {tracks[9]["measures"][0]["events"][3], {"key", "keyname", "pressure"}},
        {tracks[9]["measures"][0]["events"][4], {"program", "bank", "drumkit", "name"}},
        {tracks[9]["measures"][0]["events"][5], {"key", "keyname", "drumname", "velocity", "length", "fromearlier", "goeson"}},
        {tracks[9]["measures"][0]["events"][6], {"key", "keyname", "velocity", "length", "fromearlier", "goeson"}},
    };
    for (const Kind& k : kinds) {
        // Four fields common to all the events come first, then those of the kind. Comparing whole
        // lists catches a field that is added, dropped or moved.
        std::vector<std::string> expected{"offset", "pos", "kind", "bytes"};
        expected.insert(expected.end(), k.fields.begin(), k.fields.end());
        EXPECT_EQ(k.event.order, expected) << k.event["kind"].s;
    }
    const Json& n = t0["measures"][0]["events"][0];
    EXPECT_EQ(n["kind"].s, "note");
    // The measure's 4-byte header comes first, so 3718 + 4.
    EXPECT_EQ(n["offset"].n, 3722);
    // 0xE4 is 0x80 plus twice 50, half of velocity 100. 0x79 is twice key 60 plus the top bit of
    // the length, which with 0xFE makes 0x1FE = 510.
    EXPECT_EQ(n["bytes"].s, "0x00 0xE4 0xFE 0x79");
    EXPECT_EQ(n["keyname"].s, "C4");
    // The raw marker is kept as the length; goeson is what tells that it is no real length.
    EXPECT_EQ(n["length"].n, 510);
    EXPECT_TRUE(t0["measures"][1]["events"][0]["fromearlier"].b);
    EXPECT_EQ(t0["measures"][0]["events"][1]["name"].s, "pan");
    EXPECT_EQ(tracks[16]["measures"][1]["events"][0]["kind"].s, "tempo");
    EXPECT_EQ(tracks[16]["measures"][1]["events"][0]["bpm"].n, 150);
    EXPECT_EQ(tracks[9]["measures"][0]["events"][1]["bend"].n, 100);
    EXPECT_EQ(tracks[9]["measures"][0]["events"][4]["drumkit"].type, Json::boolean);
    EXPECT_EQ(tracks[9]["measures"][0]["events"][4]["name"].s, "Clavi");
    EXPECT_EQ(tracks[9]["measures"][0]["events"][5]["drumname"].s, "Bass Drum 1");
    EXPECT_EQ(j["problems"].items.size(), 0u);
}

TEST(SngdumpOutput, JsonProblems)
{
    Bytes file = smallsong().bytes();
    // Spoils the first byte of the file's opening mark and leaves the rest as it was.
    file[0] = 'X';
    Json j = json(file);
    EXPECT_FALSE(j["valid"].b);
    // Exactly one problem: the bad mark must not bring on further complaints.
    ASSERT_EQ(j["problems"].items.size(), 1u);
    EXPECT_EQ(j["problems"][0].order, (std::vector<std::string>{"offset", "message"}));
    EXPECT_EQ(j["problems"][0]["offset"].n, 0);
    EXPECT_NE(j["problems"][0]["message"].s.find("KORG9"), std::string::npos);
}
