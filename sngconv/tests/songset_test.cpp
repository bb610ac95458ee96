// Sets of MIDI files in one song file, long songs continued in the next
// songs, and targets that must not be written over.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "conversionhelpers.h"
#include "sngconv/songset.h"

namespace {

using namespace convtest;
using testsupport::TempDir;

// The file begins with 16 bytes, then ten records of 296 bytes, which end at 16 + 2960 = 2976. The
// address table starts at 3176; its 271 entries of two bytes end at 3718, where the track data
// begins.
constexpr std::size_t recordsat = 16;
constexpr std::size_t recordsize = 296;
constexpr std::size_t addressesat = 3176;

// Reads entry k of the address table, low byte first: bytes 2D 12 give 0x122D. Indexing with at()
// makes a file that is too short throw instead of being read past its end.
unsigned entry(const Bytes& file, int k)
{
    return file.at(addressesat + 2 * k) | file.at(addressesat + 2 * k + 1) << 8;
}

// The bytes of song s's record, and of its tracks (with their padding).
Bytes record(const Bytes& file, int s)
{
    return Bytes(file.begin() + recordsat + recordsize * s, file.begin() + recordsat + recordsize * (s + 1));
}
// Entry 17 * s is the address of the song's first track and entry 17 * s + 17 that of the next
// song's first track, so the two enclose all 17 tracks. Addresses count 16-byte units from 0x122D,
// which stands for file offset 3718: 0x122F is 3718 + 32 = 3750. A song without track data has two
// equal addresses and gives an empty result.
Bytes songtracks(const Bytes& file, int s)
{
    const std::size_t from = 3718 + 16 * (entry(file, 17 * s) - 0x122D);
    const std::size_t to = 3718 + 16 * (entry(file, 17 * s + 17) - 0x122D);
    return Bytes(file.begin() + from, file.begin() + to);
}

// What one run left behind. `written` only says that the target exists afterwards, so a target
// that was there before a refused run sets it too, and `file` then holds the old bytes. `song` is
// parsed from whatever was found, so check valid() before relying on it.
struct SetRun {
    int status = -1;
    std::string messages;
    bool written = false;
    Bytes file;
    sngdump::Song song;
};

// Converts the files (names in `dir`) into "set.sng" in `dir`.
SetRun runset(const TempDir& dir, const std::vector<std::string>& names, bool continuelong = false,
              bool quiet = false)
{
    // The order of the names decides the song numbers, and a name may occur more than once to
    // convert the same file into several songs.
    std::vector<std::string> paths;
    for (const std::string& n : names)
        paths.push_back(dir.file(n));
    const std::string out = dir.file("set.sng");
    sngtest::CapturedMessages captured;
    captured.messages.setquiet(quiet);
    SetRun r;
    r.status = sngconv::convertset(paths, out.c_str(), continuelong, captured.messages);
    r.messages = captured.text();
    r.written = std::filesystem::exists(std::filesystem::u8path(out));
    if (r.written) {
        r.file = TempDir::read(out);
        r.song = sngdump::readsong(r.file);
    }
    return r;
}

// Small songs that differ in every part of their records and tracks.
Bytes smallsong(int n)
{
    // For n = 1: name "Song 1", 550000 microseconds per beat, program 10, volume 51 and pan 20 on
    // channel 1, and key 61 held for 192 units. Keep n small: pan 20 * n leaves the seven-bit
    // range above n = 6, and channel 9 is taken by the drum note, whose 384 units end the song.
    Track t;
    t.trackname(0, "Song " + std::to_string(n)).tempo(0, 600000 - 50000 * n);
    t.program(0, n, 10 * n).control(0, n, 7, 50 + n).control(0, n, 10, 20 * n);
    t.noteon(0, n, 60 + n, 100).noteoff(96 * (n + 1), n, 60 + n).noteon(0, 9, 36, 90).noteoff(384, 9, 36).end();
    return Smf(0, 96).track(t).bytes();
}

TEST(SongSet, EachSongIsItsFileConvertedAlone)
{
    // Converts each file alone first, as the reference for the set. The songs carry their own
    // track names, so the names of the files do not enter into the records being compared.
    TempDir dir;
    std::vector<Bytes> singles;
    for (int n = 0; n < 3; ++n) {
        dir.write("s" + std::to_string(n) + ".mid", smallsong(n));
        Converted alone = convert(smallsong(n));
        ASSERT_EQ(alone.status, 0) << alone.messages;
        singles.push_back(alone.file);
    }
    SetRun set = runset(dir, {"s0.mid", "s1.mid", "s2.mid"});
    ASSERT_EQ(set.status, 0) << set.messages;
    ASSERT_TRUE(set.song.valid()) << sngdump::problemlines(set.song);
    std::size_t length = 3718;
    for (int n = 0; n < 3; ++n) {
        // A single conversion puts its song at number 0, so song n of the set is held against song
        // 0 of file n. Track bytes can be compared directly because songtracks() resolves the
        // addresses, which do differ between the files.
        EXPECT_EQ(record(set.file, n), record(singles[n], 0)) << n;
        EXPECT_EQ(songtracks(set.file, n), songtracks(singles[n], 0)) << n;
        EXPECT_FALSE(songtracks(set.file, n).empty()) << n;
        // Each single file has the same 3718 bytes before its tracks; the set has them once,
        // followed by the tracks of all three songs.
        length += singles[n].size() - 3718;
    }
    EXPECT_EQ(set.file.size(), length);
    // Song 9 of a single conversion is unused and serves as the template. The unused songs of the
    // set must match it and have no track data.
    for (int s = 3; s < 10; ++s) {
        EXPECT_EQ(record(set.file, s), record(singles[0], 9)) << "the template, song " << s;
        EXPECT_TRUE(songtracks(set.file, s).empty()) << s;
    }
    EXPECT_EQ(set.song.songs[2].settings.name, "Song 2");
}

// A song its MIDI file does not name is named after the file: the file
// name's last component without its last extension, folded to ASCII.
TEST(SongName, AfterItsFileWhenTheFileNamesNone)
{
    // Has no track name event, so the file name is the only source for the song's name.
    const Bytes unnamed = Smf(0, 96).track(Track().noteon(0, 0, 60, 100).noteoff(96, 0, 60).end()).bytes();
    struct Case {
        std::string file; // UTF-8
        // The field holds ten characters, so "no extension" is cut to "no extensi". Only the last
        // extension goes, which leaves "x.tar" of "x.tar.mid", and a dot at the very start does
        // not begin an extension. A name that comes out empty or blank counts as no name.
        std::string name; // the name field; empty: the template's name stays
    } cases[] = {
        {"pop909_049.mid", "pop909_049"},
        {"Ode.MID", "Ode"},
        {"x.tar.mid", "x.tar"},
        {"song.", "song"},
        {"no extension", "no extensi"},
        {".mid", ".mid"},
        {"F\xc3\xbcr Elise.mid", "Fur Elise"},
        {"\xe4\xb8\xad\xe6\x96\x87.mid", ""}, // folds to nothing
        {"   .mid", ""},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // The name is UTF-8, and u8path below turns it into the platform's own form, so that the
        // accented and Chinese names also work where narrow file names use another encoding.
        const std::string path = dir.utf8file(c.file);
        std::ofstream(std::filesystem::u8path(path), std::ios::binary)
            .write(reinterpret_cast<const char*>(unnamed.data()), static_cast<std::streamsize>(unnamed.size()));
        const std::string out = dir.file("out.sng");
        sngtest::CapturedMessages captured;
        ASSERT_EQ(sngconv::convert(path.c_str(), out.c_str(), captured.messages), 0) << c.file << captured.text();
        const sngdump::Settings settings = sngdump::readsong(TempDir::read(out)).songs[0].settings;
        if (c.name.empty()) {
            EXPECT_TRUE(settings.templatename) << c.file << ": " << settings.name;
        } else {
            EXPECT_EQ(settings.name, c.name) << c.file;
        }
    }
#ifndef _WIN32
    // A file name in Latin-1 bytes reads as Latin-1.
    TempDir dir;
    // The byte FC followed by "r" is not valid UTF-8, while in Latin-1 it is the u with two dots,
    // so the result must be the same "Fur Elise" as from the UTF-8 name above.
    const std::string latin1 = dir.write("F\xfcr Elise.mid", unnamed);
    const std::string out = dir.file("out.sng");
    sngtest::CapturedMessages captured;
    ASSERT_EQ(sngconv::convert(latin1.c_str(), out.c_str(), captured.messages), 0) << captured.text();
    EXPECT_EQ(sngdump::readsong(TempDir::read(out)).songs[0].settings.name, "Fur Elise");
#endif

    // In a set each song is named after its own file; a track name still
    // comes first.
    TempDir dir3;
    dir3.write("Intro.mid", unnamed);
    dir3.write("Verse 2.mid", unnamed);
    // This file has a track name, "Song 1", which must win over "named". It stands between unnamed
    // files to show that the input after it still gets its own file's name.
    dir3.write("named.mid", smallsong(1));
    dir3.write("Coda.mid", unnamed);
    SetRun set = runset(dir3, {"Intro.mid", "Verse 2.mid", "named.mid", "Coda.mid"});
    ASSERT_EQ(set.status, 0) << set.messages;
    EXPECT_EQ(set.song.songs[0].settings.name, "Intro");
    EXPECT_EQ(set.song.songs[1].settings.name, "Verse 2");
    EXPECT_EQ(set.song.songs[2].settings.name, "Song 1");
    EXPECT_EQ(set.song.songs[3].settings.name, "Coda");
    EXPECT_TRUE(set.song.songs[4].settings.templatename);
}

TEST(SongSet, EachInputsLinesFollowItsSongLine)
{
    // The same damage in two files: each says so under its own song line.
    Track cut;
    // The track has no end event, so the note-off is its last one. Dropping two bytes below cuts
    // that event short, and the reader runs into the end of the file inside bar 0.
    cut.trackname(0, "Cut").noteon(0, 0, 60, 100).noteoff(96, 0, 60);
    Bytes damaged = Smf(0, 96).track(cut).bytes();
    damaged.resize(damaged.size() - 2);
    TempDir dir;
    dir.write("a.mid", damaged);
    dir.write("b.mid", smallsong(1));
    dir.write("c.mid", damaged);
    SetRun set = runset(dir, {"a.mid", "b.mid", "c.mid"});
    // Status 1 and a written file go together here: damage is reported as an error but does not
    // stop the set, unlike a member that cannot be converted at all.
    EXPECT_EQ(set.status, 1) << "a damaged file's error";
    ASSERT_TRUE(set.written) << "damaged files are converted as far as they could be read";
    EXPECT_TRUE(set.song.valid()) << sngdump::problemlines(set.song);
    const std::string a = "song 0: " + dir.file("a.mid") + "\n";
    const std::string b = "song 1: " + dir.file("b.mid") + "\n";
    const std::string c = "song 2: " + dir.file("c.mid") + "\n";
    // Each input's note comes after its other lines.
    const std::string damage = "error: unexpected end of file\nnote: the file is damaged; the song ends in bar 0\n";
    EXPECT_EQ(diagnostics(set.messages), a + damage + b + c + damage);
    // rfind with position 0 matches only at the start of the text, so this checks that the song
    // line comes before the first progress message. The next check takes the raw messages too, to
    // show that the first song's tracks are written before its note and before the second input is
    // loaded.
    EXPECT_EQ(set.messages.rfind(a + "load midi channel 16  \r", 0), 0u) << set.messages;
    EXPECT_NE(set.messages.find("write track 16   \rnote: the file is damaged; the song ends in bar 0\n" + b +
                                "load midi channel 16  \r"),
              std::string::npos)
        << set.messages;

    // Quiet: only the inputs with something to say are named; the notes stay.
    SetRun quiet = runset(dir, {"a.mid", "b.mid", "c.mid"}, false, true);
    // The undamaged b.mid has nothing to report, so its song line is missing. The file must stay
    // the same, as quiet changes only the messages.
    EXPECT_EQ(quiet.messages, a + damage + c + damage);
    EXPECT_EQ(quiet.file, set.file);
}

TEST(SongSet, RefusalsWriteNothing)
{
    struct Case {
        const char* what;
        std::vector<std::string> inputs;
        const char* message; // a line the messages hold
        // Too many inputs, or a target that is also an input, is refused before anything is
        // loaded. The other refusals come from the members themselves, so loading has begun and
        // the progress text of the good file shows.
        bool readsinputs;    // the inputs are read (their song lines show)
    };
    const std::vector<std::string> eleven(11, "good.mid");
    const Case cases[] = {
        {"a member that does not exist", {"good.mid", "missing.mid", "good.mid"}, "error: cannot open ", true},
        {"a member that is not a MIDI file", {"good.mid", "text.mid"}, "error: missing midi header MThd\n", true},
        {"a member that counts SMPTE frames", {"smpte.mid", "good.mid"},
         "error: unsupported midi time division (SMPTE or zero)\n", true},
        {"eleven inputs", eleven, "error: a song file holds at most 10 songs; 11 MIDI files given\n", false},
        {"the target among the inputs", {"good.mid", "set.sng"}, "error: cannot write ", false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("good.mid", smallsong(1));
        dir.write("text.mid", Bytes{'h', 'e', 'l', 'l', 'o'});
        dir.write("smpte.mid", Smf(1, 0xE728).track(Track().end()).bytes()); // 25 frames of 40 units
        const Bytes old = {'o', 'l', 'd'};
        // This is the name runset() writes to, so each case starts with an existing target. It
        // also serves as the input of the last case, where source and target are the same file.
        dir.write("set.sng", old);
        SetRun r = runset(dir, c.inputs);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_EQ(r.file, old) << c.what << ": the old file stays";
        EXPECT_NE(r.messages.find(c.message), std::string::npos) << c.what << "\n" << r.messages;
        EXPECT_EQ(r.messages.find("load midi channel") != std::string::npos, c.readsinputs) << c.what;
        // Compares the whole directory with the files put there, so a leftover under whatever name
        // would show.
        std::set<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            names.insert(e.path().filename().u8string());
        EXPECT_EQ(names, (std::set<std::string>{"good.mid", "set.sng", "smpte.mid", "text.mid"})) << c.what << ": no temporary file left";
    }
    // Every input of a set with a refused member is still read, so that all
    // their problems show at once.
    TempDir dir;
    // The missing file comes first on purpose: the good one after it can only show its progress if
    // reading goes on past the failure.
    dir.write("good.mid", smallsong(1));
    SetRun r = runset(dir, {"missing.mid", "good.mid"});
    EXPECT_NE(r.messages.find("song 1: " + dir.file("good.mid") + "\nload midi channel 16"), std::string::npos) << r.messages;
}

// 400 notes held from the first measure to the end of measure 256: each
// measure of four tracks holds 100 note events, 409,600 bytes in all.
Bytes heavysong()
{
    Track t;
    for (int c = 0; c < 4; ++c)
        for (int key = 0; key < 100; ++key)
            t.noteon(0, c, key, 100);
    // Only the first note-off has a delta time, 256 * 384 - 1 = 98303; the others follow with 0.
    // All notes thus end on the last unit of the 256th measure, and the song does not become a
    // long one.
    for (int c = 0; c < 4; ++c)
        for (int key = 0; key < 100; ++key)
            t.noteoff(c == 0 && key == 0 ? 256 * 384 - 1 : 0, c, key);
    return Smf(0, 96).track(t.end()).bytes();
}

TEST(SongSet, TheSongsShareTheFilesAddresses)
{
    TempDir dir;
    dir.write("heavy.mid", heavysong());
    SetRun two = runset(dir, {"heavy.mid", "heavy.mid"});
    ASSERT_EQ(two.status, 0) << diagnostics(two.messages);
    ASSERT_TRUE(two.song.valid()) << sngdump::problemlines(two.song);
    const std::size_t one = songtracks(two.file, 0).size();
    // Makes sure the test's premise holds: a song of more than a third of the limit cannot fit
    // three times. The two-song run above shows that twice still fits.
    EXPECT_GT(one, 974112u / 3);
    // The same input twice is stored twice, with no gap between the songs and no sharing of equal
    // tracks.
    EXPECT_EQ(two.file.size(), 3718 + 2 * one);

    const Bytes old = {'o', 'l', 'd'};
    // Replaces the result of the two-song run, so that the check after the refusal can tell an
    // untouched target from a newly written one.
    dir.write("set.sng", old);
    SetRun three = runset(dir, {"heavy.mid", "heavy.mid", "heavy.mid"});
    EXPECT_EQ(three.status, 1);
    EXPECT_EQ(three.file, old);
    // The size reported is the sum over all three songs, not that of the song that went over the
    // limit.
    EXPECT_NE(diagnostics(three.messages).find("error: song too large for the song file (" + std::to_string(3 * one) +
                                               " bytes of track data, at most 974112)\n"),
              std::string::npos)
        << diagnostics(three.messages);
}

// ---- long songs ---------------------------------------------------------------

constexpr int bar = 384; // 4/4 at 96 units per beat, the i3 units

// Events at absolute times, made into a track.
class Timeline {
public:
    // Takes a complete event without its delta time, which track() works out. The running number
    // keeps events at the same time in the order of the calls, which matters for a controller
    // reset followed by new values, for instance.
    Timeline& at(std::uint32_t time, std::initializer_list<int> bytes)
    {
        events_.push_back({time, order_++, Bytes(bytes.begin(), bytes.end())});
        return *this;
    }
    // Adds the two MIDI events and also keeps the note itself, from which LongSong::expected()
    // derives what the converted songs must hold. Notes added through at() alone would be missing
    // there.
    Timeline& note(int ch, int key, std::uint32_t from, std::uint32_t to)
    {
        notes_.push_back({ch, key, from, to});
        at(from, {0x90 | ch, key, 100});
        return at(to, {0x80 | ch, key, 0});
    }
    Track track(const std::string& name = {}) const
    {
        // Works on a sorted copy, so events may be added in any order. The order number breaks
        // ties because std::sort is not stable, and ascending times keep the unsigned difference
        // e.time - now from wrapping.
        std::vector<Event> sorted = events_;
        std::sort(sorted.begin(), sorted.end(),
                  [](const Event& a, const Event& b) { return std::tie(a.time, a.order) < std::tie(b.time, b.order); });
        Track t;
        if (!name.empty())
            t.trackname(0, name);
        std::uint32_t now = 0;
        for (const Event& e : sorted) {
            t.event(e.time - now, e.bytes);
            now = e.time;
        }
        return t.end();
    }

    struct Note {
        int channel, key;
        std::uint32_t from, to;
        // The same order sorts the expected notes and those read back, so that the two lists can
        // be compared element by element.
        bool operator<(const Note& o) const { return std::tie(channel, key, from, to) < std::tie(o.channel, o.key, o.from, o.to); }
        bool operator==(const Note& o) const { return !(*this < o) && !(o < *this); }
    };
    const std::vector<Note>& notes() const { return notes_; }

private:
    struct Event {
        std::uint32_t time;
        int order;
        Bytes bytes;
    };
    std::vector<Event> events_;
    std::vector<Note> notes_;
    int order_ = 0;
};

using Note = Timeline::Note;

// 600 measures of 4/4 with changes of every kind before each 256-measure
// boundary, and notes held across both boundaries.
struct LongSong {
    Timeline conductor, music, bass;

    LongSong()
    {
        // The name has 14 characters and the field ten, so the first song is "Long Song " and the
        // continuations give up two more characters for their number, as in "Long Son-2".
        conductor.at(0, {0xFF, 0x03, 14, 'L', 'o', 'n', 'g', ' ', 'S', 'o', 'n', 'g', ' ', 'N', 'a', 'm', 'e'});
        conductor.at(0, {0xFF, 0x51, 3, 0x07, 0xA1, 0x20});                      // 120 bpm
        conductor.at(100 * bar, {0xFF, 0x51, 3, 0x06, 0x1A, 0x80});              // 150 bpm
        // Measure 520 is measure 8 of the third song (520 - 512), so this change must not affect
        // the tempo that song starts with, which is still 150.
        conductor.at(520 * bar + 96, {0xFF, 0x51, 3, 0x0A, 0x2C, 0x2A});         // 90 bpm
        music.at(0, {0xC0, 5}).at(0, {0xB0, 7, 90}).at(0, {0xB0, 10, 0});
        music.at(10 * bar, {0xB0, 1, 20});           // modulation
        music.at(250 * bar, {0xB0, 10, 127});        // pan right
        music.at(255 * bar + 96, {0xB0, 64, 127});   // sustain down over the first boundary
        music.at(300 * bar, {0xC0, 20});
        music.at(400 * bar, {0xB0, 7, 70});
        music.at(500 * bar, {0xC0, 30});
        music.at(505 * bar, {0xB0, 11, 80});         // expression
        // Program, volume and pan are not touched by the reset, so the third song still starts
        // with the values set before it. Sustain is pressed again afterwards and must be restated,
        // while modulation and expression must not be.
        music.at(508 * bar, {0xB0, 121, 0});         // reset all controllers: modulation, sustain, expression go
        music.at(509 * bar, {0xB0, 64, 127});
        // Bend values are centred on 8192, so +1000 is 9192, sent as the low seven bits, 104, and
        // then the high seven, 71.
        music.at(510 * bar, {0xE0, (9192 & 0x7F), (9192 >> 7)}); // bend +1000 over the second boundary
        // One beat in each measure, with a key that tells where it came from: measure 256 has key
        // 40 + 16 = 56 and measure 512 has 40 + 32 = 72, the first notes expected in the two
        // continuations.
        for (int b = 0; b < 600; ++b)
            music.note(0, 40 + b % 40, b * bar, b * bar + 96);
        bass.at(0, {0xC1, 33});
        bass.note(1, 50, 0, 96);
        bass.note(1, 60, 255 * bar + 192, 256 * bar + 96);      // over the first boundary
        bass.note(1, 64, 510 * bar + 288, 514 * bar + 48);      // over the second, several measures
        // Lies in measure 599 and so makes the song 600 measures long: 256 + 256 + 88.
        bass.note(1, 65, 599 * bar, 599 * bar + 300);
    }

    Bytes midi() const { return format1(96, conductor.track(), {music.track(), bass.track()}); }

    // The notes as the songs must hold them on one timeline: a note over a
    // 256-measure boundary is two notes, one up to the boundary and one
    // from it.
    std::vector<Note> expected(int pieces) const
    {
        // `pieces` is the number of songs stored. Notes from the limit on are left out, and one
        // that crosses it is cut there.
        std::vector<Note> out;
        const std::uint32_t limit = std::uint32_t(pieces) * 256 * bar;
        for (const Timeline* t : {&music, &bass}) {
            for (Note n : t->notes()) {
                if (n.from >= limit)
                    continue;
                n.to = std::min(n.to, limit);
                // The note from 98112 to 98400 crosses the boundary at 256 * 384 = 98304 and
                // becomes 98112 to 98304 and 98304 to 98400. A note that ends exactly on a
                // boundary stays whole, since the cut must lie before its end.
                for (std::uint32_t cut = (n.from / (256 * bar) + 1) * 256 * bar; cut < n.to; cut += 256 * bar) {
                    out.push_back({n.channel, n.key, n.from, cut});
                    n.from = cut;
                }
                out.push_back(n);
            }
        }
        std::sort(out.begin(), out.end());
        return out;
    }
};

// The notes of songs first.. first + count - 1 on one timeline: measure b of
// song first + k is measure 256 k + b. Every track is in 4/4.
std::vector<Note> timeline(const sngdump::Song& song, int first, int count)
{
    // Reads tracks 0 to 15 and takes the track number as the channel; track 16, where the tempo
    // changes are, is left out.
    std::vector<Note> out;
    for (int k = 0; k < count; ++k) {
        for (int t = 0; t < 16; ++t) {
            // Starts afresh for each song, because a song must end its own notes: one left open at
            // the end of a song is not closed by the next.
            std::map<int, std::uint32_t> sounding; // key -> start
            const auto& measures = song.songs[first + k].tracks[t].measures;
            for (std::size_t i = 0; i < measures.size(); ++i) {
                const std::uint32_t start = std::uint32_t(256 * k + i) * bar;
                for (const sngdump::Event& e : measures[i].events) {
                    if (e.kind != sngdump::EventKind::note)
                        continue;
                    if (!e.fromearlier())
                        sounding[e.key] = start + e.position;
                    if (e.goeson())
                        continue;
                    // A note over several measures is stored as one event in each of them. The
                    // length of its last piece counts from the start of that measure; for a note
                    // in a single measure it counts from the note's position. Key 64 in the third
                    // song starts at 512 * 384 = 196608 and ends 48 units into measure 514, at
                    // 197424.
                    const std::uint32_t end = e.fromearlier() ? start + e.length : start + e.position + e.length;
                    out.push_back({t, e.key, sounding[e.key], end});
                    sounding.erase(e.key);
                }
            }
            for (const auto& [key, from] : sounding)
                out.push_back({t, key, from, 0xFFFFFFFF}); // never ends: a fault
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Gives the events as text in stored order, so a comparison also checks that restated controllers
// come before the first note. A track without measures gives an empty list.
Lines firstmeasure(const sngdump::Song& song, int s, int track)
{
    Lines out;
    const auto& measures = song.songs[s].tracks[track].measures;
    if (!measures.empty())
        for (const sngdump::Event& e : measures[0].events)
            out.push_back(eventtext(e));
    return out;
}

TEST(LongSong, ContinuesInTheNextSongsInTheStateInForce)
{
    const LongSong long600;
    TempDir dir;
    dir.write("long.mid", long600.midi());
    dir.write("after.mid", smallsong(2));
    SetRun r = runset(dir, {"long.mid", "after.mid"}, true);
    ASSERT_EQ(r.status, 0) << diagnostics(r.messages);
    ASSERT_TRUE(r.song.valid()) << sngdump::problemlines(r.song);
    const std::string long_ = dir.file("long.mid");
    EXPECT_EQ(diagnostics(r.messages), "song 0: " + long_ + "\n"
                                       "warning: song is longer than 256 measures; it continues in songs 1 to 2\n"
                                       "song 1: " + long_ + " (continued)\n"
                                       "song 2: " + long_ + " (continued)\n"
                                       "song 3: " + dir.file("after.mid") + "\n");

    // Every note where it was, those over a boundary in two.
    EXPECT_EQ(timeline(r.song, 0, 3), long600.expected(3));
    // 600 measures fill two songs of 256 and leave 88; the end index is the number of the last
    // measure, one less than the count.
    for (int s = 0; s < 3; ++s) {
        EXPECT_EQ(r.song.songs[s].tracks[0].measures.size(), s < 2 ? 256u : 88u) << s;
        EXPECT_EQ(r.song.songs[s].tracks[0].endindex, s < 2 ? 255 : 87) << s;
    }
    EXPECT_EQ(r.song.songs[3].settings.name, "Song 2") << "the next input goes to the next free song";

    // The state at each song's start.
    struct Start {
        const char* name;
        int tempo, program, volume, pan;
        Lines restated; // channel 1's first events
    };
    // Tempo, program, volume and pan go into the record of each song, so they do not appear among
    // the restated events. Modulation, sustain and bend are restated as events at position 0. Pan
    // 127 in the MIDI file is 30 in the record.
    const Start starts[] = {
        {"Long Song ", 120, 5, 90, 0, {"@0 note E2 (40) velocity 100 length 96"}},
        {"Long Son-2", 150, 5, 90, 30,
         {"@0 control 1 (modulation) value 20", "@0 control 64 (sustain) value 127", "@0 note G#3 (56) velocity 100 length 96"}},
        {"Long Son-3", 150, 30, 70, 30,
         {"@0 control 64 (sustain) value 127", "@0 pitch bend +1000", "@0 note C5 (72) velocity 100 length 96"}},
    };
    for (int s = 0; s < 3; ++s) {
        const sngdump::Settings& st = r.song.songs[s].settings;
        EXPECT_EQ(st.name, starts[s].name) << s;
        EXPECT_EQ(st.tempo(), starts[s].tempo) << s;
        EXPECT_EQ(st.channels[0].program, starts[s].program) << s;
        EXPECT_EQ(st.channels[0].volume, starts[s].volume) << s;
        EXPECT_EQ(st.channels[0].pan, starts[s].pan) << s;
        EXPECT_EQ(st.channels[1].program, 33) << s;
        EXPECT_EQ(st.channels[9].program, 128) << s;
        EXPECT_EQ(firstmeasure(r.song, s, 0), starts[s].restated) << s;
    }
    // The notes held over the boundaries end with one song and start again
    // at the next one's start.
    EXPECT_EQ(r.song.songs[0].tracks[1].measures.at(255).events.at(0).length, 192);
    EXPECT_EQ(firstmeasure(r.song, 1, 1), (Lines{"@0 note C4 (60) velocity 100 length 96"}));
    // This piece fills the whole measure and the note lasts into measure 514, hence no length but
    // "goes on".
    EXPECT_EQ(firstmeasure(r.song, 2, 1), (Lines{"@0 note E4 (64) velocity 100 goes on"}));
    // A tempo change later in a continuation stays an event there.
    EXPECT_EQ(r.song.songs[2].tracks[16].measures.at(8).events.at(0).bpm(), 90);
}

TEST(LongSong, ContinuationsLeaveASongForEveryLaterInput)
{
    TempDir dir;
    dir.write("long.mid", LongSong().midi());
    dir.write("short.mid", smallsong(1));
    struct Case {
        const char* what;
        int after;       // short inputs after the long one
        bool continuelong;
        const char* warning;
        // The later inputs are counted first: with 8 of them, 10 - 8 = 2 songs are left for the
        // long one, which needs 3, so it stops at measure 512. With 9 it gets a single song.
        int songs;       // songs the long one takes
    } cases[] = {
        {"alone", 0, true, "it continues in songs 1 to 2", 3},
        {"room for all", 1, true, "it continues in songs 1 to 2", 3},
        {"room for one more", 8, true, "it continues in song 1; measures from 512 on are not stored", 2},
        {"no room", 9, true, "no song is left to continue it in, later measures are not stored", 1},
        {"without --continue", 1, false, "song is longer than 256 measures; later measures are not stored", 1},
    };
    for (const Case& c : cases) {
        std::vector<std::string> inputs{"long.mid"};
        inputs.insert(inputs.end(), c.after, "short.mid");
        SetRun r = runset(dir, inputs, c.continuelong);
        ASSERT_EQ(r.status, 0) << c.what << "\n" << diagnostics(r.messages);
        EXPECT_TRUE(r.song.valid()) << c.what << "\n" << sngdump::problemlines(r.song);
        EXPECT_NE(r.messages.find(c.warning), std::string::npos) << c.what << "\n" << diagnostics(r.messages);
        // The songs in use must be consecutive from 0, with nothing after the last input.
        for (int s = 0; s < 10; ++s)
            EXPECT_EQ(r.song.hasdata[s], s < c.songs + c.after) << c.what << ", song " << s;
        if (c.after > 0) {
            EXPECT_EQ(r.song.songs[c.songs].settings.name, "Song 1") << c.what;
        }
        if (c.continuelong) {
            EXPECT_EQ(timeline(r.song, 0, c.songs), LongSong().expected(c.songs)) << c.what;
        }
    }
}

// ---- targets that are not replaced ---------------------------------------------

TEST(Target, AMidiFileIsNotReplaced)
{
    // A RIFF header with its size, then the form type RMID. The second array differs only in the
    // type, WAVE, which shows that the form type decides and not the container.
    const Bytes riff = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'};
    const Bytes wave = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a'};
    struct Case {
        const char* what;
        const char* target;  // in.mid is the input
        Bytes before;        // the target's bytes; empty: in.mid itself
        bool set;            // tunepack -o target in.mid
        const char* reason;  // null: the target is written
    } cases[] = {
        {"the input itself", "in.mid", {}, false, "it is the MIDI file being converted"},
        {"the input itself, in a set", "in.mid", {}, true, "it is the MIDI file being converted"},
        {"another MIDI file", "other.mid", smallsong(3), false, "it holds a MIDI file"},
        {"another MIDI file, in a set", "other.mid", smallsong(3), true, "it holds a MIDI file"},
        {"a MIDI file in RIFF", "other.rmi", riff, false, "it holds a MIDI file"},
        {"a RIFF file that is no MIDI file", "sound.wav", wave, false, nullptr},
        {"an older song file", "old.sng", Bytes{'K', 'O', 'R', 'G', '9'}, false, nullptr},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string in = dir.write("in.mid", smallsong(1));
        const std::string target = c.before.empty() ? in : dir.write(c.target, c.before);
        const Bytes before = TempDir::read(target);
        sngtest::CapturedMessages captured;
        // Both entry points must refuse the same targets with the same words.
        const int status = c.set ? sngconv::convertset({in}, target.c_str(), false, captured.messages)
                                 : sngconv::convert(in.c_str(), target.c_str(), captured.messages);
        const std::string messages = captured.text();
        const Bytes after = TempDir::read(target);
        if (!c.reason) {
            EXPECT_EQ(status, 0) << c.what << "\n" << messages;
            EXPECT_TRUE(sngdump::readsong(after).valid()) << c.what;
            continue;
        }
        EXPECT_EQ(status, 1) << c.what;
        // Compares the complete output, so the refusal must come before any song line or progress
        // message.
        EXPECT_EQ(messages, "error: cannot write " + target + ": " + c.reason + "\n") << c.what;
        EXPECT_EQ(after, before) << c.what << ": untouched";
    }
}

} // namespace
