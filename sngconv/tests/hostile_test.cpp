// Whole conversions of the inputs that break MIDI readers elsewhere: counts
// and lengths that promise more than the file holds, measures of no length,
// times near the ends of 32 bits, long chains of chunks and messages, and
// damage anywhere. Each conversion must end, write a sound song file (or
// refuse the file), and keep what lies before the damage where it belongs.
#include <gtest/gtest.h>

#include <random>

#include "conversionhelpers.h"

namespace {

using namespace convtest;

constexpr int bar = 384; // one 4/4 measure at 96 units per beat

Track conductor() { return Track().tempo(0, 500000).end(); }
Track onenote() { return Track().noteon(0, 0, 60, 100).noteoff(96, 0, 60).end(); }
const Lines thenote = {"m0 @0 note C4 (60) velocity 100 length 96"};

// Converts and checks what every conversion must give: status 0 or 1, a
// song file that the reader accepts, and a status of 0 only without errors.
Converted soundly(const Bytes& midi, const std::string& what)
{
    Converted c = convert(midi);
    EXPECT_TRUE(c.status == 0 || c.status == 1) << what << ": status " << c.status;
    EXPECT_TRUE(c.written) << what;
    EXPECT_TRUE(c.song.valid()) << what << ":\n" << sngdump::problemlines(c.song);
    EXPECT_EQ(c.status == 1, diagnostics(c.messages).find("error: ") != std::string::npos) << what << ":\n"
                                                                                         << c.messages;
    return c;
}

TEST(Hostile, CountsAndLengthsThatPromiseMoreThanTheFileHolds)
{
    const Bytes note = onenote().bytes();
    struct Case {
        const char* what;
        Bytes midi;
        int status;
    } cases[] = {
        // The reader sizes its per-track state by the count: 15 bytes a track
        // at most 32767 tracks, and reads the tracks there are.
        {"32767 tracks announced, two present", Smf(1, 96).ntracks(32767).track(conductor()).track(onenote()).bytes(), 1},
        // Lengths are never allocated: a chunk runs to the end of the file,
        // the data of an event are read where they lie or not at all.
        {"the last chunk 0xFFFFFFFF long", Smf(1, 96).track(conductor()).chunk("MTrk", note, 0xFFFFFFFF).bytes(), 1},
        {"a chunk 0x7FFFFFFF long before another", Smf(1, 96).chunk("MTrk", note, 0x7FFFFFFF).track(conductor()).bytes(), 1},
        {"a foreign chunk 0xFFFFFFFF long", Smf(1, 96).ntracks(2).track(onenote()).chunk("JUNK", {1, 2}, 0xFFFFFFFF).bytes(), 1},
        // A meta event ends its track at its declared end, without a word.
        {"a text of 0x0FFFFFFF bytes behind the note",
         Smf(1, 96).track(conductor()).track(Track().noteon(0, 0, 60, 100).noteoff(96, 0, 60).raw({0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F})).bytes(), 0},
        {"a sysex of 0x0FFFFFFF bytes behind the note",
         Smf(1, 96).track(conductor()).track(Track().noteon(0, 0, 60, 100).noteoff(96, 0, 60).raw({0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0x41})).bytes(), 1},
        {"a sysex of 0x0FFFFFFF bytes that does end with F7",
         Smf(1, 96).track(conductor()).track(Track().noteon(0, 0, 60, 100).noteoff(96, 0, 60).raw({0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0xF7}).end()).bytes(), 0},
    };
    for (const Case& c : cases) {
        Converted r = soundly(c.midi, c.what);
        EXPECT_EQ(r.status, c.status) << c.what << ":\n" << r.messages;
        // What the file holds before the lie is kept (a chunk that claims
        // the next one reads its bytes as events: more may follow).
        const Lines events = trackevents(r.song, 0);
        ASSERT_FALSE(events.empty()) << c.what;
        EXPECT_EQ(events.front(), thenote.front()) << c.what;
    }
    // A header chunk that claims the whole file leaves no track to read.
    Bytes longheader = Smf(1, 96).track(onenote()).bytes();
    longheader[4] = longheader[5] = longheader[6] = longheader[7] = 0xFF;
    Converted r = soundly(longheader, "header length 0xFFFFFFFF");
    EXPECT_EQ(diagnostics(r.messages), "error: missing midi track MTrk\n");
}

TEST(Hostile, MeasuresOfNoLengthAreNotLaidOut)
{
    // Time signatures that would make a measure of no length (or of less
    // than a unit) are ignored: the song stays in 4/4 and the note over the
    // bar line is in two measures, not in endlessly many.
    struct Case {
        const char* what;
        int numerator, power; // denominator 2^power
    } cases[] = {
        {"numerator 0", 0, 2},      {"0/1", 0, 0},
        {"denominator 2^30", 4, 30}, {"denominator 2^31", 4, 31}, {"denominator 2^255", 4, 255},
        {"1/1024 at 96 units per beat", 1, 10},
    };
    for (const Case& c : cases) {
        Track music;
        music.noteon(0, 0, 60, 100).noteoff(bar + 96, 0, 60).end();
        Converted r = soundly(format1(96, Track().timesig(0, c.numerator, c.power).end(), {music}), c.what);
        EXPECT_EQ(diagnostics(r.messages), "warning: invalid time signature ignored\n") << c.what;
        EXPECT_EQ(meters(r.song, 0), (Lines{"4/4", "4/4"})) << c.what;
    }
    // Zero-length pieces: a text of no bytes, an empty chunk, an empty track.
    Converted empty = soundly(
        Smf(1, 96).track(Track().text(0, 1, "").end()).chunk("MTrk", {}).track(Track()).track(onenote()).bytes(),
        "zero lengths");
    EXPECT_EQ(empty.status, 0) << empty.messages;
    EXPECT_EQ(trackevents(empty.song, 0), thenote);
}

TEST(Hostile, TimesNearTheEndsOf32Bits)
{
    // 256 pauses of 2^24 - 1 units (at a tempo that keeps each shorter than
    // an hour) and one more note 432 units later: its time, 2^32 + 432,
    // would wrap to measure 1. The track ends before it instead.
    Track wraps;
    wraps.noteon(0, 0, 60, 100).noteoff(96, 0, 60);
    std::uint32_t time = 96;
    for (int i = 0; i < 256; ++i, time += 0xFFFFFF)
        wraps.text(0xFFFFFF, 1, "x");
    wraps.noteon(432 - time, 0, 62, 100).noteoff(48, 0, 62).end();
    Converted w = soundly(format1(96, Track().tempo(0, 1).end(), {wraps}), "time past 2^32");
    EXPECT_EQ(trackevents(w.song, 0), thenote);
    EXPECT_EQ(diagnostics(w.messages), "warning: Unrealistic large pause found\n");

    // A note past 2^31 units, where a signed time would be negative: at
    // 32767 units per beat it is in measure 16384, far past the last stored
    // measure, and not at the start of the song.
    Track far;
    far.noteon(0, 0, 60, 100).noteoff(96, 0, 60);
    time = 96;
    for (; time < 0x80000000u - 0xFFFFFF; time += 0xFFFFFF)
        far.text(0xFFFFFF, 1, "x");
    far.noteon(0x80000064u - time, 0, 62, 100).noteoff(48, 0, 62).end();
    Converted f = soundly(format1(32767, Track().end(), {far}), "time past 2^31");
    EXPECT_EQ(trackevents(f.song, 0), (Lines{"m0 @0 note C4 (60) velocity 100 length 0"}));
    EXPECT_EQ(f.song.songs[0].tracks[0].endindex, 16384 & 0x3FF);
    EXPECT_EQ(diagnostics(f.messages), "warning: song is longer than 256 measures; later measures are not stored\n"
                                       "note: 1 of 2 notes lie in bars 256 to 16384 and are not stored\n");
}

TEST(Hostile, LongChainsAreWalkedNotNested)
{
    // 100,000 foreign chunks in front of a track, and 20,000 sysex messages
    // in a row: each is stepped over in a loop.
    Smf chunks(1, 96);
    chunks.ntracks(2).track(conductor());
    for (int i = 0; i < 100000; ++i)
        chunks.chunk("JUNK", {});
    Converted c = soundly(chunks.track(onenote()).bytes(), "foreign chunks");
    EXPECT_EQ(trackevents(c.song, 0), thenote);

    Track dumps;
    dumps.noteon(0, 0, 60, 100);
    for (int i = 0; i < 20000; ++i)
        dumps.sysex(0, {0x41, 0x10, 0xF7});
    dumps.noteoff(96, 0, 60).end();
    Converted d = soundly(format1(96, conductor(), {dumps}), "sysex messages");
    EXPECT_EQ(trackevents(d.song, 0), thenote);
}

TEST(Hostile, DamagedFilesGiveSoundSongFiles)
{
    // Random damage to a file with every kind of event: whatever the
    // conversion makes of it is a song file the reader accepts, and no input
    // data trips an assertion (the sanitizer build is a debug build).
    Track head = Track().trackname(0, "DAMAGED").tempo(0, 500000).timesig(0, 3, 2).tempo(288, 400000).timesig(0, 6, 3).end(96);
    Track music;
    music.program(0, 0, 5).control(0, 0, 7, 90).control(0, 0, 10, 20).sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
    for (int i = 0; i < 24; ++i)
        music.noteon(24, i % 3, 50 + i, 90).running(60, {50 + i, 0}).pitchbend(0, 1, 8192 + 100 * i).aftertouch(0, 2, i);
    music.polyaftertouch(0, 0, 60, 5).end();
    const Bytes good = format1(96, head, {music, onenote()});
    std::mt19937 random(7);
    testsupport::TempDir dir;
    for (int round = 0; round < 120; ++round) {
        Bytes b = good;
        for (int e = 0, edits = 1 + int(random() % 4); e < edits; ++e) {
            const std::size_t at = random() % b.size();
            switch (random() % 4) {
            case 0: b[at] = std::uint8_t(random()); break;
            case 1: b.resize(at); break;
            case 2: b.erase(b.begin() + long(at)); break;
            default: b[at] = std::uint8_t(0x80 | random()); break; // status bytes where data belong
            }
            if (b.size() < 16)
                b = good;
        }
        Converted c = convertin(dir, b);
        ASSERT_TRUE(c.status == 0 || c.status == 1) << "round " << round;
        if (c.written) {
            ASSERT_TRUE(c.song.valid()) << "round " << round << ":\n" << sngdump::problemlines(c.song);
        } else {
            ASSERT_EQ(c.status, 1) << "round " << round << ": no song file without an error";
        }
    }
}

} // namespace
