// Song files that hold more than one song: every song is read, checked and
// shown.
#include "minijson.h"
#include "songbuilder.h"

#include "sngdump/describe.h"
#include "sngdump/output.h"
#include "sngdump/song.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>

using namespace songtest;

namespace {

// Song 0 and song 1 with tracks, song 3 with tracks on channel 1 and the
// song-wide track, song 5 written without tracks (an empty MIDI file), the
// rest empty.
SongFile setof4()
{
    SongFile first;
    first.name("FIRST").tempo(100).channel(0, 5, 90, 20);
    // A header, a note and the end record take 4 bytes apiece, so the track has 12 bytes and is
    // padded to 16.
    first.track(0, Track{{measure({note(0, 60, 100, 96)})}});
    SongFile second;
    second.name("SECOND").tempo(140).channel(1, 33, 80, 10);
    // Two headers, two events and the end record make 20 bytes, which are stored in 32. Song 3's
    // track 0 therefore begins at 3718 + 16 + 32 = 3766.
    second.track(1, Track{{measure({note(96, 40, 90, 48)}), measure({pitch(0, 9000)})}});
    SongFile third;
    third.name("THIRD").tempo(90).channel(0, 71, 110, 30);
    // Meter code 0x12 stands for 3/4. The measure without events still has its 4-byte header, so
    // the note of measure 2 lies at byte 16 of the track.
    third.track(0, Track{{measure({note(0, 72, 80, 384)}), measure({}, 0x12), measure({note(0, 74, 80, 96)})}});
    third.track(16, Track{{measure({}), measure({tempo(0, 80)})}});
    SongFile fifth;
    // Setting the name is enough to make the record count as written, while hasdata stays false
    // for want of tracks. This song keeps the two flags apart in the tests.
    fifth.name("EMPTY");
    return first.song(1, second).song(3, third).song(5, fifth);
}

// Runs the reader and the text printer together on bytes in memory. The name set.sng is passed to
// the printer alone.
std::string text(const Bytes& file)
{
    std::ostringstream out;
    sngdump::printtext(out, sngdump::readsong(file), "set.sng");
    return out.str();
}

} // namespace

TEST(SngdumpSongs, EverySongIsReadAndValid)
{
    const SongFile f = setof4();
    const Bytes file = f.bytes();
    const sngdump::Song song = sngdump::readsong(file);
    // Stops the test here if the file has problems, because the lines below index into measures
    // and events.
    ASSERT_TRUE(song.valid()) << sngdump::problemlines(song);

    // The two tables differ at song 5 alone, which has a record of its own but no tracks.
    const bool hasdata[10] = {true, true, false, true, false, false, false, false, false, false};
    const bool written[10] = {true, true, false, true, false, true, false, false, false, false};
    for (int s = 0; s < 10; ++s) {
        EXPECT_EQ(song.hasdata[s], hasdata[s]) << s;
        EXPECT_EQ(song.songs[s].written, written[s]) << s;
        // Either flag is enough for a song to be shown, so song 5 counts although it holds no
        // music.
        EXPECT_EQ(song.shown(s), hasdata[s] || written[s]) << s;
        EXPECT_EQ(song.songs[s].number, s);
    }
    EXPECT_EQ(song.songs[1].settings.name, "SECOND");
    EXPECT_EQ(song.songs[1].settings.tempo(), 140);
    EXPECT_EQ(song.songs[1].settings.channels[1].program, 33);
    EXPECT_EQ(song.songs[1].settings.channels[1].volume, 80);
    EXPECT_EQ(song.songs[1].settings.channels[1].pan, 10);
    EXPECT_EQ(song.songs[3].settings.name, "THIRD");
    EXPECT_EQ(song.songs[5].settings.name, "EMPTY");
    // Song 2 was never set up, so its record still carries the template's name.
    EXPECT_TRUE(song.songs[2].settings.templatename);

    const sngdump::Track& t = song.songs[3].tracks[0];
    EXPECT_EQ(t.song, 3);
    EXPECT_EQ(t.offset, f.trackoffset(0, 3));
    // Guards the indexing of measures 1 and 2 below.
    ASSERT_EQ(t.measures.size(), 3u);
    EXPECT_EQ(t.measures[1].numerator(), 3);
    EXPECT_EQ(sngdump::eventlines(t.measures[2]), std::vector<std::string>{"0: note D5 (74) velocity 80 length 96"});
    EXPECT_EQ(song.songs[3].tracks[16].measures[1].events.at(0).bpm(), 80);
    // The file stores bend as 0 to 16383 with 8192 as the middle; bend() gives the distance from
    // the middle, here 808.
    EXPECT_EQ(song.songs[1].tracks[1].measures[1].events.at(0).bend(), 9000 - 8192);
    // Song 1's track 1 lies right behind song 0's track 0.
    EXPECT_EQ(song.songs[1].tracks[1].offset, f.trackoffset(1, 1));
    // Song 0's track takes 12 bytes and 4 of padding, which gives the 16.
    EXPECT_EQ(f.trackoffset(1, 1), 3718u + 16);
}

TEST(SngdumpSongs, TextShowsEachSongWithItsNumberOnEveryEventLine)
{
    const std::string out = text(setof4().bytes());
    // This list goes by tracks, not by records: song 5 is named among the empty songs and still
    // gets its own line below.
    EXPECT_NE(out.find("songs with tracks: 0 1 3\nempty songs: 2 4 5 6 7 8 9\n"), std::string::npos) << out;
    // The leading newlines tie a fragment to the start of a line. Track and channel numbers differ
    // by one in the listing: track 1 is channel 2.
    for (const char* line : {"song 0: name \"FIRST\", tempo 100 bpm\n", "song 1: name \"SECOND\", tempo 140 bpm\n",
                             "song 3: name \"THIRD\", tempo 90 bpm\n", "song 5: name \"EMPTY\", tempo 120 bpm\n",
                             "\n    s0 t0 m0    0  note C4 (60) velocity 100 length 96\n",
                             "\nsong 1, track 1 (channel 2): 2 measures, 20 bytes at 0x000E96\n",
                             "\n    s1 t1 m1    0  pitch bend +808\n",
                             "\nsong 3, track 0 (channel 1): 3 measures, 24 bytes at ",
                             "\n    s3 t0 m2    0  note D5 (74) velocity 80 length 96\n",
                             "\n    s3 t16 m1    0  tempo 80 bpm\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    // Song 5 is missing from this list on purpose, as its written record makes it appear.
    for (const char* absent : {"song 2:", "song 4:", "song 6:"})
        EXPECT_EQ(out.find(absent), std::string::npos) << absent;
    // The songs in order, each with its channels before its tracks.
    EXPECT_LT(out.find("song 1: name"), out.find("song 1, track 1"));
    // A fragment that is not found gives npos, the largest value, which would pass on the
    // right-hand side. The loop above has already checked that these right-hand texts are present.
    EXPECT_LT(out.find("song 1, track 1"), out.find("song 3: name"));
    // An invalid file ends with a count of problems instead, so its last six characters cannot
    // match.
    EXPECT_EQ(out.substr(out.size() - 6), "valid\n");
}

TEST(SngdumpSongs, JsonHasEverySongAndKeepsSong0)
{
    std::ostringstream out;
    sngdump::printjson(out, sngdump::readsong(setof4().bytes()), "set.sng");
    Json j;
    ASSERT_TRUE(JsonParser(out.str()).parse(j)) << out.str();
    // Unlike the text, the JSON form holds an entry for all ten songs, so the index is the song
    // number.
    ASSERT_EQ(j["songs"].items.size(), 10u);
    const Json& s3 = j["songs"][3];
    EXPECT_EQ(s3["song"].n, 3);
    EXPECT_TRUE(s3["hasdata"].b);
    EXPECT_TRUE(s3["written"].b);
    EXPECT_EQ(s3["name"].s, "THIRD");
    EXPECT_EQ(s3["tempo"].n, 90);
    EXPECT_EQ(s3["channels"][0]["program"].n, 71);
    // Sixteen channel tracks and the song-wide one, with empty tracks included.
    ASSERT_EQ(s3["tracks"].items.size(), 17u);
    EXPECT_EQ(s3["tracks"][0]["measures"][2]["events"][0]["key"].n, 74);
    EXPECT_FALSE(j["songs"][2]["written"].b);
    // An empty track keeps its entry and has an empty measure list, so track indexes do not shift.
    EXPECT_EQ(j["songs"][2]["tracks"][0]["measures"].items.size(), 0u);
    // song0 and tracks are song 0's, as before.
    EXPECT_EQ(j["song0"]["name"].s, "FIRST");
    EXPECT_EQ(j["songs"][0]["name"].s, "FIRST");
    EXPECT_EQ(j["tracks"][0]["measures"][0]["events"][0]["key"].n, 60);
}

namespace {

// One damaged byte and the report it must cause. Both functions get the SongFile because a track's
// offset depends on what is stored before it, whereas a record's place needs the song number
// alone.
struct Fault {
    const char* what;
    std::function<void(Bytes&, const SongFile&)> damage;
    std::function<std::size_t(const SongFile&)> offset; // where the problem must be reported
    const char* fragment;                               // words the message must hold
};

// Song 3's track 0 has its headers at bytes 0, 8 and 12, notes at 4 and 16, the end record at 20
// and padding from 24 to 31. That gives the track offsets: byte 8 is measure 1's number, 22 the
// last measure's number in the end record, 27 a padding byte. In the records a tempo byte means 30
// bpm more, so 0xF0 = 240 gives 270. For empty song 4, 0x5A would be a legal 120 bpm, so the
// complaint there comes from the comparison with the template.
const Fault faults[] = {
    {"song 3's tempo byte", [](Bytes& b, const SongFile&) { b[SongFile::recordoffset(3) + 0x31] = 0xF0; },
     [](const SongFile&) { return SongFile::recordoffset(3) + 0x31; }, "song 3's tempo byte 0xF0 gives 270 bpm"},
    {"song 3's channel record", [](Bytes& b, const SongFile&) { b[SongFile::recordoffset(3) + 0x5D + 12 * 2 + 6] = 0; },
     [](const SongFile&) { return SongFile::recordoffset(3) + 0x5D + 12 * 2 + 6; },
     "song 3's channel record 2: byte 0x00 where 0x7F belongs"},
    {"song 3's name field", [](Bytes& b, const SongFile&) { b[SongFile::recordoffset(3) + 0x35 + 8] = 'X'; },
     [](const SongFile&) { return SongFile::recordoffset(3) + 0x35 + 8; }, "song 3's name field: byte 0x58 after the name's end"},
    {"song 3's measure header",
     [](Bytes& b, const SongFile& f) { b[f.trackoffset(0, 3) + 4 + 4] = 5; },
     [](const SongFile& f) { return f.trackoffset(0, 3) + 8; },
     "song 3, track 0, measure header 0x05 0x60 0x00 0x12: measure 5 where measure 1 comes next"},
    {"song 3's event",
     [](Bytes& b, const SongFile& f) { b[f.trackoffset(0, 3) + 4 + 1] = 0x00; },
     [](const SongFile& f) { return f.trackoffset(0, 3) + 5; }, "song 3, track 0, measure 0: event 0x00 0x00"},
    {"song 3's end record",
     [](Bytes& b, const SongFile& f) { b[f.trackoffset(0, 3) + 24 - 2] = 7; },
     [](const SongFile& f) { return f.trackoffset(0, 3) + 22; },
     "song 3, track 0, end record 0x80 0x71 0x07 0x00: last measure 7, but the track has 3 measures"},
    {"song 3's padding",
     [](Bytes& b, const SongFile& f) { b[f.trackoffset(0, 3) + 24 + 3] = 1; },
     [](const SongFile& f) { return f.trackoffset(0, 3) + 27; }, "song 3, track 0: padding byte 0x01"},
    {"an empty song's record", [](Bytes& b, const SongFile&) { b[SongFile::recordoffset(4) + 0x31] = 0x5A; },
     [](const SongFile&) { return SongFile::recordoffset(4) + 0x31; },
     "song 4's record differs from the template: byte 0x5A where 0x3D belongs"},
};

} // namespace

TEST(SngdumpSongs, FaultsInSong3AtTheirOffsets)
{
    const SongFile f = setof4();
    for (const Fault& c : faults) {
        // A fresh copy for each fault, so that damage does not add up from one row to the next.
        Bytes file = f.bytes();
        c.damage(file, f);
        const sngdump::Song song = sngdump::readsong(file);
        // Taken from the undamaged layout, which stays right because damage changes bytes in place
        // and moves nothing.
        const std::size_t offset = c.offset(f);
        bool found = false;
        // Offset and wording must match in the same problem. Further problems are allowed, since
        // one bad byte may upset more than one check.
        for (const sngdump::Problem& p : song.problems)
            found = found || (p.offset == offset && p.message.find(c.fragment) != std::string::npos);
        EXPECT_TRUE(found) << c.what << ": expected at " << offset << ": " << c.fragment << "\n"
                           << sngdump::problemlines(song);
        // The other songs are still read whole.
        EXPECT_EQ(song.songs[1].tracks[1].measures.size(), 2u) << c.what;
        EXPECT_EQ(song.songs[0].settings.name, "FIRST") << c.what;
        EXPECT_NE(text(file).find("\ninvalid: "), std::string::npos) << c.what;
    }
}

TEST(SngdumpSongs, ATableThatGoesBackDoesNotReadTheTracksAgain)
{
    // Every other entry points back to the first track: the tracks that
    // would start inside bytes already read are not read again.
    Bytes file = setof4().bytes();
    // Entries are two bytes, low byte first, and count in units of 16 bytes; 0x122D is the start
    // of the track data. Entries 0 to 169 are the 10 times 17 tracks. Entry 18, song 1's track 1,
    // goes from 0x122E back to 0x122D, for example, while odd entries such as 51, song 3's track
    // 0, keep their true start.
    for (int k = 2; k < 170; k += 2) {
        file[3176 + 2 * k] = 0x2D;
        file[3176 + 2 * k + 1] = 0x12;
    }
    const sngdump::Song song = sngdump::readsong(file);
    EXPECT_FALSE(song.valid());
    std::size_t reads = 0;
    for (const sngdump::SongSlot& s : song.songs)
        for (const sngdump::Track& t : s.tracks)
            reads += t.measures.empty() ? 0 : 1;
    // The file holds four tracks with measures, so a higher count would mean that some bytes were
    // decoded twice.
    EXPECT_LE(reads, 4u) << sngdump::problemlines(song);
}
