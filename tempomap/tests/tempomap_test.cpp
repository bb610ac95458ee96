// The tempo map read from assembled files: what it keeps, what it ignores,
// and its measures.
#include "tempomap/tempomap.h"
#include "tempomap/changes.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fileio.h"
#include "platform/tempfile.h"
#include "smfkit/mergereader.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"
#include "testsupport/wasmskip.h"

using testsupport::Bytes;
using testsupport::Smf;
using testsupport::Track;
using tempomap::TempoMap;

namespace {

// A file, opened as the collector opens it, with a tempo map read on its stream.
struct Mapped {
    // Members are initialized in the order they are declared, not the order of this list: the
    // directory must exist before the file is written, the file before it is opened, and the
    // stream before the map takes its pointer. Moving a declaration below breaks this chain.
    explicit Mapped(const Bytes& midi)
        : name(dir.write("song.mid", midi)), file(platform::openfile(name.c_str(), "rb")), map(name.c_str(), file.get())
    {
        ok = map.read();
    }
    // Destruction runs upwards from the last member, so the map goes before the stream it borrows
    // is closed, and the stream closes before the directory object goes.
    testsupport::TempDir dir;
    std::string name;
    platform::FilePtr file;
    TempoMap map;
    // The result of read(): 1 for a whole track, 0 when the file ends too early. The tests check
    // the map's contents in both cases.
    int ok = 0;
};

// A conductor track and a second track with a note, at 96 units per beat.
Bytes conductor(const Track& first, int upb = 96)
{
    // Times given to Track are distances from the event before, so the note ends at 5000. The
    // second track thus outlasts the conductor tracks used here, and a length taken from the wrong
    // track would show.
    return Smf(1, upb).track(first).track(Track().noteon(0, 0, 60, 100).noteoff(5000, 0, 60).end()).bytes();
}

} // namespace

TEST(TempoMap, WithoutTimeSignatureEveryMeasureIs44)
{
    Mapped m(conductor(Track().tempo(0, 600000).end(1000)));
    ASSERT_EQ(m.ok, 1);
    EXPECT_EQ(m.map.tactcount(), 0);
    EXPECT_EQ(m.map.measurelength(7), 384);
    EXPECT_EQ(m.map.measurestart(7), 7u * 384);
    EXPECT_EQ(m.map.measureof(0), 0);
    EXPECT_EQ(m.map.measureof(384), 1); // a measure start belongs to its measure
    EXPECT_EQ(m.map.nextmeasure(100), 384u);
    std::int64_t measure = -1;
    int n = 0, d = 0;
    // 1000 lies in measure 2, since 2 x 384 = 768 and 3 x 384 = 1152. The call returns the
    // measure's start and fills in number and signature through the pointers.
    EXPECT_EQ(m.map.measureat(1000, &measure, &n, &d), 768u);
    EXPECT_EQ(measure, 2);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(d, 4);
}

TEST(TempoMap, TimeSignatureChanges)
{
    {
        SCOPED_TRACE("3/4 at 0, 4/4 at the start of measure 2");
        // The third argument is the power of two of the denominator, so 3, 2 means 3/4. Two 3/4
        // measures of 288 units end at 576, exactly where the 4/4 begins, and no measure is cut.
        Mapped m(conductor(Track().timesig(0, 3, 2).timesig(576, 4, 2).end()));
        EXPECT_EQ(m.map.measurestart(2), 2u * 3 * 96);
        EXPECT_EQ(m.map.measurelength(1), 288);
        EXPECT_EQ(m.map.measurelength(2), 384);
    }
    {
        SCOPED_TRACE("3/4 in the middle of a 4/4 measure");
        Mapped m(conductor(Track().timesig(200, 3, 2).end()));
        EXPECT_EQ(m.map.measurestart(1), 200u);
        EXPECT_EQ(m.map.measurelength(0), 200); // the cut measure ends at the change
        EXPECT_EQ(m.map.measure(1).numerator, 3);
        EXPECT_EQ(m.map.measureof(199), 0);
        EXPECT_EQ(m.map.measureof(200), 1);
        EXPECT_EQ(m.map.measureof(487), 1);
        EXPECT_EQ(m.map.measureof(488), 2);
        EXPECT_EQ(m.map.measurestart(2), 200u + 288);
    }
    {
        SCOPED_TRACE("two changes at one time: the later one is in force");
        // The second distance is 0, which puts 3/4 and 6/8 both at 384. Either is 288 units long
        // at 96 units per beat, so the start of measure 2 cannot tell them apart; the numerator
        // and denominator checks do.
        Mapped m(conductor(Track().timesig(384, 3, 2).timesig(0, 6, 3).end()));
        ASSERT_EQ(m.map.tactcount(), 1) << "only the last one is kept";
        EXPECT_EQ(m.map.measure(1).numerator, 6);
        EXPECT_EQ(m.map.measure(1).denominator, 8);
        EXPECT_EQ(m.map.measurestart(2), 384u + 288);
        int n = 0, d = 0;
        m.map.tactat(384, &n, &d);
        // Packs both numbers into one comparison: 6 x 100 + 8.
        EXPECT_EQ(n * 100 + d, 608);
    }
}

TEST(TempoMap, ReadsOnlyTheFirstTrackChunk)
{
    // The second track contradicts the first in tempo, signature and length (it ends at 9010), so
    // anything read from it would fail a check below.
    const Bytes midi = Smf(1, 96)
                           .track(Track().tempo(0, 400000).timesig(0, 3, 2).end(700))
                           .track(Track().tempo(10, 300000).timesig(0, 5, 2).noteon(0, 0, 60, 1).noteoff(9000, 0, 60).end())
                           .bytes();
    Mapped m(midi);
    ASSERT_EQ(m.ok, 1);
    ASSERT_EQ(m.map.tempocount(), 1);
    EXPECT_EQ(m.map.tempochange(0)->msperbeat_, 400000u);
    // An index past either end gives null, not the nearest change.
    EXPECT_EQ(m.map.tempochange(1), nullptr);
    EXPECT_EQ(m.map.tempochange(-1), nullptr);
    ASSERT_EQ(m.map.tactcount(), 1);
    EXPECT_EQ(m.map.tactchange(0)->numerator_, 3);
    EXPECT_EQ(m.map.lengthunits(), 700u); // the end of the first track, not of the longest
    // 700 units at 400000 microseconds per 96 units come to 2916.67 ms, cut down to 2916. The
    // product 280000000 still fits in 32 bits.
    EXPECT_EQ(m.map.lengthms(), 700u * 400000 / 96 / 1000);
    EXPECT_EQ(m.map.getoptions(), 0x0360);
}

TEST(TempoMap, InvalidTimeSignaturesAreIgnored)
{
    TESTSUPPORT_SKIP_UNDER_WASM(stderrcapture);
    // Each: a time signature (numerator, power of two of the denominator) the
    // measure walk could not use, then a valid 3/4.
    struct Case {
        const char* what;
        int numerator, power;
    } cases[] = {
        {"numerator 0", 0, 2},
        {"denominator 2^31: passed as 0", 4, 31},
        {"denominator 2^16: 0 in 16 bits", 4, 16},
        {"denominator 2^15: negative in 16 bits", 4, 15},
        {"a measure shorter than one unit (1/1024 at 96)", 1, 10},
    };
    for (const Case& c : cases) {
        // The capture has to start before Mapped is built, because its constructor does the
        // reading and so prints the warning.
        testing::internal::CaptureStderr();
        Mapped m(conductor(Track().timesig(0, c.numerator, c.power).timesig(0, 3, 2).end()));
        // Comparing the whole text also proves that the warning came once and that the valid 3/4
        // after it caused none.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: invalid time signature ignored\n") << c.what;
        ASSERT_EQ(m.map.tactcount(), 1) << c.what;
        EXPECT_EQ(m.map.measurelength(0), 288) << c.what;
        EXPECT_EQ(m.map.measurestart(3), 3u * 288) << c.what;
    }
    EXPECT_EQ(TempoMap("x", nullptr).addtact(0, 3, 4), 0); // no units per beat before reading
}

TEST(TempoMap, MeasuresLongerThan16Bits)
{
    // Real files use 19200 units per beat: a 4/4 measure is 76800 units.
    struct Case {
        int upb;
        std::int32_t length;
    } cases[] = {{19200, 76800}, {16384, 65536}, {24576, 98304}};
    // Each length would fail differently if cut to signed 16 bits: 76800 would become 11264, 65536
    // would become 0 and 98304 would become -32768.
    for (const Case& c : cases) {
        Mapped m(conductor(Track().timesig(0, 4, 2).end(), c.upb));
        EXPECT_EQ(m.map.measurelength(0), c.length) << c.upb;
        EXPECT_EQ(m.map.measureof(std::uint32_t(c.length) - 1), 0) << c.upb;
        EXPECT_EQ(m.map.measureof(std::uint32_t(c.length) * 3 + 1), 3) << c.upb;
        // The ull suffix keeps the expected product in 64 bits: 100000 x 76800 is 7680000000,
        // beyond the 32-bit limit of 4294967295.
        EXPECT_EQ(m.map.measurestart(100000), 100000ull * std::uint32_t(c.length)) << c.upb; // past 32 bits
    }
}

TEST(TempoMap, BorrowsTheStreamAndLeavesItOpen)
{
    testsupport::TempDir dir;
    const std::string name = dir.write("b.mid", conductor(Track().timesig(0, 3, 2).end()));
    // Opened outside the inner block so that the stream outlives the map and can be tried again
    // afterwards.
    platform::FilePtr file = platform::openfile(name.c_str(), "rb");
    {
        TempoMap map(name.c_str(), file.get());
        ASSERT_EQ(map.read(), 1);
        EXPECT_EQ(map.tactcount(), 1);
    }
    // Still open and readable after the map has gone.
    ASSERT_EQ(std::fseek(file.get(), 0, SEEK_SET), 0);
    char magic[4] = {};
    ASSERT_EQ(std::fread(magic, 1, 4, file.get()), 4u);
    EXPECT_EQ(std::string(magic, 4), "MThd");
}

TEST(TempoMap, KeepsWhatWasReadBeforeTheFileEnds)
{
    Bytes midi = Smf(0, 96).track(Track().timesig(0, 3, 2).tempo(100, 250000).noteon(0, 0, 60, 100).end()).bytes();
    // An end-of-track event is the three bytes FF 2F 00, so this cut removes it and leaves the
    // events before it whole, while the chunk header still promises the full length.
    midi.resize(midi.size() - 3); // into the end of the track
    testing::internal::CaptureStderr();
    Mapped m(midi);
    // Ends the capture and drops the text; what the reader prints for a short file is not checked
    // here.
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(m.ok, 0);
    EXPECT_EQ(m.map.tactcount(), 1);
    EXPECT_EQ(m.map.tempocount(), 1);
    EXPECT_EQ(m.map.measurelength(0), 288);
}

TEST(TempoMap, TempoAlongTheChanges)
{
    // The second tempo starts at 96 and the track ends at 288. The first 96 units take 500 ms and
    // the next 96 take 1000 ms, hence 1500 ms at unit 192.
    Mapped m(conductor(Track().tempo(0, 500000).tempo(96, 1000000).end(192)));
    EXPECT_EQ(m.map.tempoat(95), 500000u);
    EXPECT_EQ(m.map.tempoat(96), 1000000u);
    EXPECT_EQ(m.map.unitstoms(96), 500u);
    EXPECT_EQ(m.map.unitstoms(192), 1500u);
    EXPECT_EQ(m.map.unitstoms(1), 5u); // 5.208 ms
    EXPECT_EQ(m.map.mstounits(1500), 192u);
    // Plain division would give 0.96 units, cut down to 0. The answer is 1 because unit 1 is
    // already at 5 ms after its own rounding down, and unit 2 is at 10 ms.
    EXPECT_EQ(m.map.mstounits(5), 1u);
    // The two conversions must stay matched despite the rounding: going to milliseconds and back
    // may not lose a unit, and going to units and back may not gain a millisecond. The range
    // crosses the tempo change at 96 and runs past the track's end.
    for (std::uint32_t u = 0; u < 400; ++u) {
        EXPECT_GE(m.map.mstounits(m.map.unitstoms(u)), u);
        EXPECT_LE(m.map.unitstoms(m.map.mstounits(std::uint32_t(u * 7))), u * 7);
    }
}

TEST(TempoMap, Listings)
{
    // In absolute time the signatures are at 0 and 200, the zero tempo at 300 and the end at 900.
    // A tempo of 0 is kept and listed as 0 beats per minute. Measure 4, at 1064, starts past the
    // end and is still listed.
    Mapped m(conductor(Track().tempo(0, 500000).timesig(0, 4, 2).timesig(200, 3, 2).tempo(100, 0).end(600)));
    platform::FilePtr out = platform::opentempfile(); // the C library's tmpfile() wants the root of the drive on Windows
    ASSERT_TRUE(out);
    m.map.dumptempos(out.get());
    m.map.dumptacts(out.get());
    m.map.dumpmeasures(out.get());
    std::string text(4096, '\0');
    // A stream that was just written must be repositioned before it is read, and the three
    // listings are read back from their beginning.
    std::rewind(out.get());
    text.resize(std::fread(&text[0], 1, text.size(), out.get()));
    const std::string name = m.name;
    EXPECT_EQ(text, "tempo changes of " + name + ":\n"
                    "U0000   beats/min:120    microsec/beat:500000\n"
                    "U0300   beats/min:0    microsec/beat:0\n"
                    "time signatures of " + name + ":\n"
                    "U0000   tact: 4/4\n"
                    "U0200   tact: 3/4\n"
                    "measures of " + name + ":\n"
                    "M000    at unit 0   tact 4/4\n"
                    // Measure 0 is cut short by the change inside it.
                    "M001    at unit 200   tact 3/4\n"
                    "M002    at unit 488   tact 3/4\n"
                    "M003    at unit 776   tact 3/4\n"
                    "M004    at unit 1064   tact 3/4\n");
}

TEST(TempoMap, OnlyChangesThatChangeSomethingAreKept)
{
    struct Case {
        const char* what;
        Track conductor;
        std::vector<std::string> tacts; // "time n/d"
    };
    std::vector<Case> cases;
    {
        // A 6/8 measure is 288 units, so 400 falls inside measure 1. The 4/4 gives way to the 6/8
        // at the same time, which then restates what is in force, so neither is kept and no
        // measure is cut.
        Case c{"6/8 in force, then 4/4 and 6/8 at one tick inside a measure", {}, {"0 6/8"}};
        c.conductor.timesig(0, 6, 3).timesig(400, 4, 2).timesig(0, 6, 3);
        cases.push_back(c);
    }
    {
        Case c{"4/4 restated at tick 7", {}, {"0 4/4"}};
        c.conductor.timesig(0, 4, 2).timesig(7, 4, 2);
        cases.push_back(c);
    }
    {
        // It equals the default signature, yet it is stored, unlike a restatement later in the
        // song.
        Case c{"4/4 at the very start is kept", {}, {"0 4/4", "10 3/4"}};
        c.conductor.timesig(0, 4, 2).timesig(10, 3, 2);
        cases.push_back(c);
    }
    {
        Case c{"3/4 then 2/4 at one time: the last", {}, {"0 4/4", "384 2/4"}};
        c.conductor.timesig(0, 4, 2).timesig(384, 3, 2).timesig(0, 2, 2);
        cases.push_back(c);
    }
    {
        // The 0/4 is refused before it can replace the 2/4 already stored at 288.
        Case c{"an invalid one at the time of a valid one removes nothing", {}, {"0 3/4", "288 2/4"}};
        c.conductor.timesig(0, 3, 2).timesig(288, 2, 2).timesig(0, 0, 2);
        cases.push_back(c);
    }
    for (Case& c : cases) {
        Mapped m(conductor(c.conductor.end()));
        std::vector<std::string> got;
        for (std::ptrdiff_t i = 0; i < m.map.tactcount(); ++i) {
            const tempomap::TactChange* t = m.map.tactchange(i);
            // Changes are compared as text, so that a failure prints both lists in full.
            got.push_back(std::to_string(t->time_) + " " + std::to_string(t->numerator_) + "/" +
                          std::to_string(t->denominator_));
        }
        EXPECT_EQ(got, c.tacts) << c.what;
    }
}

namespace {
// Counts the notes a merged reading delivers.
struct NoteCounter : smfkit::MidiMergeReader {
    using MidiMergeReader::MidiMergeReader;
    void noteon(int, int, int) override { ++notes; }
    int notes = 0;
};
} // namespace

TEST(TempoMap, SharesTheStreamOfAMergedReader)
{
    // As a loading pass does it: the reader opens the file, the map borrows
    // its stream and reads first, then the reader reads.
    Track notes;
    for (int i = 0; i < 300; ++i)
        notes.noteon(10, 0, 60, 100).noteoff(10, 0, 60);
    testsupport::TempDir dir;
    const std::string name =
        dir.write("s.mid", Smf(1, 96).track(Track().timesig(0, 3, 2).end()).track(notes.end()).bytes());
    // Declared before the map, so the stream it hands out is still there when the map is
    // destroyed.
    NoteCounter reader(name.c_str());
    ASSERT_TRUE(reader.isopen());
    TempoMap map(name.c_str(), reader.getfile());
    ASSERT_EQ(map.read(), 1);
    EXPECT_EQ(map.measurelength(0), 288);
    // The map has already moved the shared stream's position; the exact count of 300 shows that
    // the reader neither skips nor repeats notes because of it.
    ASSERT_EQ(reader.read(), 1);
    EXPECT_EQ(reader.notes, 300);
}

TEST(TempoChanges, BeatsPerMinuteIsNotCutTo16Bits)
{
    struct Case {
        std::int32_t msperbeat;
        std::int32_t bpm;
    } cases[] = {
        {500000, 120},
        {1000000, 60},
        {0, 0},
        {-1, 0},
        {451128, 133},    // 132.9999: rounded, not cut down
        {571429, 105},
        {40000000, 2},    // 1.5 rounds up
        {916, 65502},     // would be negative cut to 16 bits
        {1831, 32769},    // just past the signed 16-bit range
        {1, 60000000},
        {16777215, 4},    // the largest tempo a file can hold: 3.58
    };
    // The value is 60000000 divided by the microseconds per beat, rounded to nearest, with 0 for
    // zero or negative input. For 1831 that is 32768.98, so 32769.
    for (const Case& c : cases)
        EXPECT_EQ(tempomap::beatsperminute(c.msperbeat), c.bpm) << c.msperbeat;
}
