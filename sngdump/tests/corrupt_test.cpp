// Every kind of fault in a song file is reported at its offset.
#include "songbuilder.h"

#include "sngdump/describe.h"
#include "sngdump/song.h"

#include <gtest/gtest.h>

#include <functional>

using namespace songtest;

namespace {

// A valid song with notes, every other event kind, drums and a tempo change:
//   track 0 at 3718: measure 0 (header 3718, note 3722, volume 3726),
//                    measure 1 in 3/4 (header 3730, pitch bend 3734, aftertouch 3738,
//                    program 3742, poly aftertouch 3746), end record 3750,
//                    padding 3754 to 3765
//   track 9 at 3766: measure 0 (header 3766, drum kit 3770, note 3774), end record 3778
//   track 16 at 3782: measure 0 (header 3782), measure 1 (header 3786, tempo 3790),
//                    end record 3794; the file ends at 3798
SongFile basesong()
{
    // Many offsets and byte values in the cases table are worked out from this song. Adding,
    // removing or moving an event here shifts them, and t9, t16 and fileend with them.
    SongFile f;
    // The four letters of the name leave the rest of its ten-byte field (0x35 to 0x3E of the
    // record) for the case that puts a byte after the name's end.
    f.name("DEMO").tempo(100).channel(0, 5, 90, 20);
    // Two headers, six events and the end record take 9 * 4 = 36 bytes. Padding to the next
    // multiple of 16 makes 48, so the address table goes from 0x122D to 0x1230 across this track.
    f.track(0, Track{{measure({note(0, 60, 100, 96), control(0, 7, 100)}),
                      measure({pitch(0, 8192), aftertouch(10, 20), program(20, 5), polyaftertouch(30, 60, 40)}, 0x12)}});
    // A header, two events and the end record fill 16 bytes exactly, so no padding follows. When a
    // case spoils this end record, the reader reaches the track's limit at once and reports it at
    // t16.
    f.track(9, Track{{measure({drumkit(0), note(0, 36, 100, 48)})}});
    // Measure 0 stays empty, so the tempo event stands in measure 1, as the messages expected for
    // this track say. Its four records again fill 16 bytes without padding.
    f.track(16, Track{{measure({}), measure({tempo(96, 150)})}});
    return f;
}

// The ten records of 296 bytes follow the 16-byte header, so song s has its record at rec0 + 296 *
// s.
constexpr std::size_t rec0 = 16;                 // song 0's record
// The channel records are 12 bytes each: record n begins at channelrec + 12 * n, with its program
// at byte 0, volume at byte 1, pan at byte 4 and channel at byte 11.
constexpr std::size_t channelrec = rec0 + 0x5D;  // song 0's channel record 0
// 16 + 10 * 296 bytes lead to the extra table at 2976, and its 200 bytes to 3176. Entry k is the
// word at addr + 2 * k.
constexpr std::size_t addr = 3176;               // address table
// The 271 words of the address table take 542 bytes, and 3176 + 542 = 3718. An address counts
// units of 16 bytes from 0x122D: 0x1230 stands for 3718 + 3 * 16 = 3766, which is t9.
constexpr std::size_t t0 = 3718, t9 = 3766, t16 = 3782, fileend = 3798;

// Words are stored low byte first, so 0x1300 becomes 0x00 0x13. The value must fit in 16 bits and
// both bytes must lie inside b, as neither is checked here.
void setword(Bytes& b, std::size_t at, int value)
{
    b[at] = std::uint8_t(value & 0xFF);
    b[at + 1] = std::uint8_t(value >> 8);
}
// The shift binds tighter than the bitwise or, so this is the low byte plus 256 times the high
// byte, the reverse of setword.
int getword(const Bytes& b, std::size_t at) { return b[at] | b[at + 1] << 8; }

// One way to damage the base song and the problem that must come of it. The damage may change the
// length of the file as well as its bytes.
struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    std::size_t offset;   // where the problem must be reported
    const char* fragment; // words the message must hold
};

// Sets one byte.
std::function<void(Bytes&)> put(std::size_t at, int value)
{
    // The capture is by value because the lambda runs long after put has returned. at() throws if
    // a case names an offset outside the file, so a mistyped offset cannot write past the buffer.
    return [=](Bytes& b) { b.at(at) = std::uint8_t(value); };
}

// One damage can break several rules, and each case asks for one of the problems. Raising entry 20
// from 0x1232 to 0x1233 puts entry 21 before it, and also gives song 1's track 2 (entries 19 to
// 20) 16 bytes that start at the end of the file, so the same damage serves two cases. A problem
// need not lie where the damage was done: a changed entry 170 is reported at entry 171, the first
// that no longer equals it. In the last case entry 1 falls to 0x122F, which ends track 0 at 3718 +
// 32, just where its end record begins.
const Case cases[] = {
    // Header
    {"signature", put(0, 'k'), 0, "no signature \"KORG9\""},
    {"signature's last letter", put(4, '8'), 4, "KORG9"},
    {"header constant", put(6, 2), 6, "header (1, 1, then zeros): byte 0x02 where 0x01 belongs"},
    {"header zeros", put(15, 1), 15, "header"},
    // Song 0's record
    {"unchanged template byte", put(rec0 + 0x10, 7), rec0 + 0x10, "song 0's record: byte 0x07 where 0x01 belongs"},
    {"byte after the tempo", put(rec0 + 0x34, 0), rec0 + 0x34, "song 0's record"},
    {"last record byte", put(rec0 + 295, 9), rec0 + 295, "song 0's record"},
    {"tempo byte too small", put(rec0 + 0x31, 9), rec0 + 0x31, "tempo byte 0x09 gives 39 bpm"},
    {"tempo byte too large", put(rec0 + 0x31, 211), rec0 + 0x31, "241 bpm"},
    {"byte after the name's end", put(rec0 + 0x35 + 6, 'X'), rec0 + 0x35 + 6, "after the name's end"},
    {"empty name", [](Bytes& b) { std::fill(b.begin() + rec0 + 0x35, b.begin() + rec0 + 0x3F, 0); }, rec0 + 0x35, "name field is empty"},
    {"channel record constant", put(channelrec + 12 * 2 + 5, 0x23), channelrec + 12 * 2 + 5, "channel record 2: byte 0x23 where 0x22 belongs"},
    {"channel record byte 2", put(channelrec + 12 * 15 + 2, 1), channelrec + 12 * 15 + 2, "channel record 15"},
    {"channel record's channel", put(channelrec + 12 * 4 + 11, 5), channelrec + 12 * 4 + 11, "channel record 4: byte 0x05 where 0x04"},
    {"drum channel program", put(channelrec + 12 * 9, 5), channelrec + 12 * 9, "program 5 on the drum channel"},
    {"program above 127", put(channelrec, 128), channelrec, "channel record 0: program 128 (at most 127)"},
    {"volume above 127", put(channelrec + 12 + 1, 128), channelrec + 12 + 1, "volume 128"},
    {"pan above 30", put(channelrec + 12 * 3 + 4, 31), channelrec + 12 * 3 + 4, "pan 31 (0 to 30)"},
    // Songs 1 to 9
    {"song 1's record", put(rec0 + 296 + 0x31, 0x5A), rec0 + 296 + 0x31, "song 1's record differs from the template: byte 0x5A where 0x3D"},
    {"song 9's record", [](Bytes& b) { b[rec0 + 296 * 9 + 3] ^= 1; b[rec0 + 296 * 9 + 200] ^= 1; }, rec0 + 296 * 9 + 3, "song 9's record differs from the template: byte 0x02 where 0x03 belongs (1 more bytes differ)"},
    // Tables
    {"extra table meter", put(2976 + 2 * 7, 0x12), 2976 + 14, "extra table"},
    {"extra table count", put(2976 + 2 * 99 + 1, 1), 2976 + 199, "extra table"},
    {"first address", [](Bytes& b) { setword(b, addr, 0x122C); }, addr, "entry 0 (song 0, track 0) is 0x122C, not 0x122D"},
    {"addresses out of order", [](Bytes& b) { setword(b, addr + 2 * 5, 0x122D); }, addr + 10, "entry 5 (song 0, track 5) is 0x122D, before entry 4 (0x1230)"},
    {"song 1's track 3 out of order", [](Bytes& b) { setword(b, addr + 2 * 20, getword(b, addr + 2 * 20) + 1); }, addr + 42, "entry 21 (song 1, track 4) is 0x1232, before entry 20 (0x1233)"},
    {"song 1's track 2 past the file", [](Bytes& b) { setword(b, addr + 2 * 20, getword(b, addr + 2 * 20) + 1); }, fileend, "song 1, track 2 begins at offset 0x000ED6, past the end of the file"},
    {"song 9's end", [](Bytes& b) { setword(b, addr + 2 * 170, 0x1300); }, addr + 342, "entry 171 (end of extra buffer 0) is 0x1232, not 0x1300 like entry 170: the extra buffers are empty"},
    {"an extra buffer", [](Bytes& b) { setword(b, addr + 2 * 200, 0x1300); setword(b, addr + 2 * 201, 0x1300); }, addr + 400, "entry 200 (end of extra buffer 29) is 0x1300, not 0x1232 like entry 170: the extra buffers are empty (1 more entries differ)"},
    // Length
    {"file cut short", [](Bytes& b) { b.resize(b.size() - 16); }, fileend - 16, "file ends at offset 0x000EC6, but the address table ends the songs' tracks at 0x000ED6"},
    {"file goes on", [](Bytes& b) { b.resize(b.size() + 5, 0); }, fileend, "5 bytes after the end of the songs' tracks"},
    {"file ends in a track's padding", [](Bytes& b) { b.resize(t0 + 42); }, t0 + 42, "track 0: the file ends in the padding after the end record"},
    {"file ends in a track", [](Bytes& b) { b.resize(t9 + 4); }, t9 + 4, "track 9: no end record before offset 0x000EBA, the end of the file"},
    {"track past the end of the file", [](Bytes& b) { b.resize(t9 + 4); }, t9 + 4, "track 16 begins at offset 0x000EC6, past the end of the file"},
    {"file ends in the extra table", [](Bytes& b) { b.resize(3000); }, 3000, "inside the extra table"},
    {"file ends in a record", [](Bytes& b) { b.resize(400); }, 400, "inside the song records"},
    {"file ends in the header", [](Bytes& b) { b.resize(3); }, 3, "inside the header"},
    {"empty file", [](Bytes& b) { b.clear(); }, 0, "file ends at offset 0x000000"},
    // Measure headers
    {"measure out of order", put(t0 + 12, 2), t0 + 12, "track 0, measure header 0x02 0x60 0x00 0x12: measure 2 where measure 1 comes next"},
    {"measure header position bit", put(t0 + 13, 0x61), t0 + 13, "byte 1 is 0x61, not 0x60"},
    {"measure repeat reference", put(t0 + 14, 1), t0 + 14, "byte 2 is 0x01, not 0x00"},
    {"meter top bits", put(t0 + 15, 0x52), t0 + 15, "meter byte 0x52 has its top two bits set"},
    {"meter without denominator", put(t9 + 3, 0x03), t9 + 3, "track 9, measure header 0x00 0x60 0x00 0x03: meter code 0x03 names no denominator"},
    // End records
    {"end record kind", put(t0 + 32, 0x81), t0 + 32, "end record 0x81 0x71 0x01 0x00: begins 0x81 0x71, not 0x80 0x71"},
    {"end record position bit", put(t9 + 13, 0x70), t9 + 12, "not 0x80 0x71"},
    {"end record index", put(t0 + 34, 0), t0 + 34, "track 0, end record 0x80 0x71 0x00 0x00: last measure 0, but the track has 2 measures"},
    {"end record high bits", put(t0 + 35, 0x04), t0 + 35, "only its low two bits"},
    {"end record missing", put(t9 + 13, 0x40), t16, "track 9: no end record before offset 0x000EC6, where the address table ends the track"},
    {"end record without measures", [](Bytes& b) { std::copy(b.begin() + t9 + 12, b.begin() + t9 + 16, b.begin() + t9); }, t9, "track 9, end record 0x80 0x71 0x00 0x00 without any measure"},
    {"padding", put(t0 + 40, 0x13), t0 + 40, "track 0: padding byte 0x13 after the end record"},
    // Events
    {"event before the first measure", put(t0 + 1, 0x80), t0, "track 0: event 0x00 0x80 0x00 0x13 before the first measure header"},
    {"kind code 0", put(t0 + 5, 0x00), t0 + 5, "track 0, measure 0: event 0x00 0x00 0x60 0x78: kind code 0x00 is no event kind"},
    {"reserved bits", put(t0 + 9, 0x42), t0 + 9, "track 0, measure 0: event 0x00 0x42 0x07 0x64: bits 3..1 of byte 1 are not zero"},
    {"pitch bend data", put(t0 + 16 + 2, 0x80), t0 + 18, "track 0, measure 1: event 0x00 0x10 0x80 0x40: pitch bend low bits 128 (0 to 127)"},
    {"aftertouch byte 3", put(t0 + 20 + 3, 1), t0 + 23, "byte 3 of an aftertouch event is 0x01"},
    {"program with a bank code", put(t0 + 24 + 3, 1), t0 + 26, "program 5 with bank code 1"},
    {"drum kit without the drum bank", put(t9 + 4 + 3, 0), t9 + 6, "program 128 with bank code 0"},
    {"controller value", put(t0 + 8 + 3, 200), t0 + 11, "controller value 200"},
    {"poly aftertouch pressure", put(t0 + 28 + 3, 0xFF), t0 + 31, "poly aftertouch pressure 255 (0 to 127)"},
    {"tempo below 40", put(t16 + 8 + 3, 9), t16 + 11, "track 16, measure 1: event 0x60 0x40 0x6B 0x09: tempo 39 bpm (40 to 240)"},
    {"tempo above 240", put(t16 + 8 + 3, 211), t16 + 11, "tempo 241 bpm"},
    {"other event on the song-wide track", put(t16 + 8 + 2, 7), t16 + 9, "the song-wide track holds only tempo changes"},
    {"note on the song-wide track", put(t16 + 8 + 1, 0x80), t16 + 9, "the song-wide track holds only tempo changes"},
    // A track that takes more room than its bytes need
    {"track space too large",
     [](Bytes& b) {
         // Sixteen zero bytes before track 9 lengthen the room of track 0 from 48 to 64 bytes, one
         // address unit.
         b.insert(b.begin() + t9, 16, 0);
         // Entry 0 stays, since track 0 does not move. Entries 1 to 270 all rise by one, so the
         // order of the tracks and the equal entries for the extra buffers hold, and the unused
         // room is what remains to report.
         for (int k = 1; k < 271; ++k)
             setword(b, addr + 2 * k, getword(b, addr + 2 * k) + 1);
     },
     t0 + 48, "track 0 takes 48 bytes with its padding, but the address table gives it 64"},
    {"track space too small",
     [](Bytes& b) { setword(b, addr + 2, getword(b, addr + 2) - 1); }, t0 + 32, "track 0: no end record before offset 0x000EA6"},
};

} // namespace

// The other tests that use the base song rely on this one: only if the undamaged song has no
// problems does a problem reported later come from the damage.
TEST(SngdumpCheck, TheBaseSongIsValid)
{
    Bytes file = basesong().bytes();
    // With another length the constants no longer fit the file, so the test stops here.
    ASSERT_EQ(file.size(), fileend);
    EXPECT_EQ(basesong().trackoffset(9), t9);
    EXPECT_EQ(basesong().trackoffset(16), t16);
    sngdump::Song song = sngdump::readsong(file);
    EXPECT_TRUE(song.valid()) << sngdump::problemlines(song);
}

// Runs each case on its own and looks for its problem among those reported. Further problems are
// allowed, but they must come in file order.
TEST(SngdumpCheck, EachFaultAtItsOffset)
{
    for (const Case& c : cases) {
        // The bytes are built anew for each case, so no damage carries over into the next.
        Bytes file = basesong().bytes();
        c.damage(file);
        // check gives the problems that are tested; the readsong further down only supplies the
        // listing printed on failure.
        std::vector<sngdump::Problem> problems = sngdump::check(file);
        bool found = false;
        // Offset and words must match in the same problem. The right message at the wrong place
        // does not count, nor do two problems that each match in half.
        for (const auto& p : problems)
            found = found || (p.offset == c.offset && p.message.find(c.fragment) != std::string::npos);
        sngdump::Song song = sngdump::readsong(file);
        EXPECT_TRUE(found) << c.what << ": expected at " << c.offset << ": " << c.fragment << "\n" << sngdump::problemlines(song);
        // Equal offsets are allowed, since several problems can lie at one byte. With no problem
        // or a single one the loop does not run.
        for (std::size_t i = 1; i < problems.size(); ++i)
            EXPECT_LE(problems[i - 1].offset, problems[i].offset) << c.what << ": problems in file order";
    }
}

// The measure index in a header is one byte, so measure 256 would be written as 0x00 and look like
// a second measure 0. The reader must report such headers instead of counting on.
TEST(SngdumpCheck, MeasuresAbove255MustNotBeWritten)
{
    Track t = emptymeasures(258);
    // Makes the builder write the headers of measures 256 and 257 too, the two that the problems
    // below are about.
    t.writeabove255 = true;
    sngdump::Song song = sngdump::readsong(SongFile().track(0, t).bytes());
    // An assertion, because the lines below index both problems.
    ASSERT_EQ(song.problems.size(), 2u) << sngdump::problemlines(song);
    // The measures are empty, so each is just its 4-byte header and measure n begins at 3718 + 4 *
    // n.
    EXPECT_EQ(song.problems[0].offset, 3718u + 4 * 256);
    EXPECT_NE(song.problems[0].message.find("measure header 0x00 0x60 0x00 0x13 after measure 255"), std::string::npos);
    EXPECT_EQ(song.problems[1].offset, 3718u + 4 * 257);
}

TEST(SngdumpCheck, DecodesWhatItCanOfADamagedFile)
{
    // A wrong measure index and a bad event kind do not stop the decoding.
    Bytes file = basesong().bytes();
    // Byte 0 of measure 1's header, its index.
    file[t0 + 12] = 7;
    // Byte 1 of the note in measure 0, which holds the event's kind.
    file[t0 + 5] = 0x00;
    sngdump::Song song = sngdump::readsong(file);
    EXPECT_EQ(song.problems.size(), 2u) << sngdump::problemlines(song);
    ASSERT_EQ(song.songs[0].tracks[0].measures.size(), 2u);
    // The index is kept as the file has it, not replaced by the expected 1.
    EXPECT_EQ(song.songs[0].tracks[0].measures[1].index, 7);
    EXPECT_EQ(song.songs[0].tracks[0].measures[1].events.size(), 4u);
    // The event with the bad kind keeps its place in the list, so the events after it do not move
    // up.
    EXPECT_EQ(song.songs[0].tracks[0].measures[0].events[0].kind, sngdump::EventKind::unknown);
    // Damage in track 0 must not keep the later tracks from being read.
    EXPECT_EQ(song.songs[0].tracks[16].measures.size(), 2u);
    EXPECT_EQ(song.songs[0].settings.name, "DEMO");
}

TEST(SngdumpCheck, ProblemsAreCountedPastTheLimit)
{
    // A track of 4000 events of no kind: the first thousand problems are
    // listed, then a count of the rest.
    Track t = emptymeasures(1);
    // Four zero bytes have kind code 0, so each of these events gives exactly one problem.
    t.measures[0].events.assign(4000, raw(0, 0, 0, 0));
    sngdump::Song song = sngdump::readsong(SongFile().track(0, t).bytes());
    // The 1000 problems listed and one more entry that holds the count, 4000 - 1000 = 3000.
    ASSERT_EQ(song.problems.size(), 1001u);
    EXPECT_EQ(song.problems.back().message, "3000 more problems not listed");
    // The count lies where the first unlisted problem does. Events 0 to 999 are listed, so that is
    // event 1000, after the 4-byte measure header: 3718 + 4 + 4000 + 1 = 7723.
    EXPECT_EQ(song.problems.back().offset, 3718u + 4 + 4 * 1000 + 1); // at byte 1 of event 1000
}

TEST(SngdumpCheck, ProblemsPastTheLimitStayInFileOrder)
{
    // Found by fuzzing: bytes after the end of the tracks are reported
    // before the tracks are read, so that problem (the last in the file) is
    // always listed; the count of those not listed goes where the earliest
    // of them lies, not after it.
    Track t = emptymeasures(1);
    t.measures[0].events.assign(1500, raw(0, 0, 0, 0));
    Bytes file = SongFile().track(0, t).bytes();
    // Taken before the bytes are added, as this is where the problem of the extra bytes must lie.
    const std::size_t tracksend = file.size();
    file.insert(file.end(), 16, 0x00);
    sngdump::Song song = sngdump::readsong(file);
    // The 1501 problems are one for the extra bytes and 1500 for the events. The limit of 1000
    // leaves room for 999 events, so 1500 - 999 = 501 are only counted.
    ASSERT_EQ(song.problems.size(), 1001u);
    for (std::size_t i = 1; i < song.problems.size(); ++i)
        ASSERT_LE(song.problems[i - 1].offset, song.problems[i].offset) << sngdump::problemlines(song);
    EXPECT_EQ(song.problems.back().offset, tracksend);
    // The count stands next to last, because the extra bytes lie further on in the file.
    const sngdump::Problem& count = song.problems[song.problems.size() - 2];
    EXPECT_EQ(count.message, "501 more problems not listed");
    // Events 0 to 998 are listed, so the earliest one left out is event 999, at 3718 + 4 + 3996 +
    // 1 = 7719.
    EXPECT_EQ(count.offset, t0 + 4 + 4 * 999 + 1); // at byte 1 of event 999
}
