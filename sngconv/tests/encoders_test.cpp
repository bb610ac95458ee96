// The bytes of i3 track events.
#include "sngconv/encoders.h"

#include <functional>

#include <gtest/gtest.h>

#include "testhelpers.h"

namespace {

using namespace sngconv;
using sngtest::Bytes;

// One encoder call and the track bytes it must leave. The encoders share the signature "track in,
// int out" once their arguments are bound in a lambda, so a single loop can check all the kinds.
struct Case {
    const char* what;
    // Runs on a track that already has measures 0 to 4, so a case may place events there without
    // creating measures first.
    std::function<int(TrackBuffer&)> put;
    // Trailing measures may be left out and then count as empty. A measure skipped before a used
    // one needs its own {}, as in the tempo case at measure 3.
    std::vector<Bytes> measures; // expected bytes of measures 0 to 4
};

// An event is four bytes: the low 8 bits of the position, then a byte whose bit 0 is position bit
// 8. For notes that byte also has 0x80 and the velocity without its lowest bit, so 100 at position
// 300 gives 0x2C 0xE5. The last two bytes hold the length and, shifted left by one, the key, with
// length bit 8 in bit 0. Position 510 marks a continuation. Other kinds use the high nibble of the
// second byte instead, 0x10 to 0x50. A tempo is stored as bpm minus 30: 150 becomes 0x78.
const Case cases[] = {
    // Worked examples of the format.
    {"note 60 velocity 100 from 96 to 192",
     [](TrackBuffer& t) { return putnote(t, {0, 96, 0, 192, 60, 100, false, false}); },
     {{0x60, 0xE4, 0x60, 0x78}}},
    {"the same note from 300 to 400 (position bit 8)",
     [](TrackBuffer& t) { return putnote(t, {0, 300, 0, 400, 60, 100, false, false}); },
     {{0x2C, 0xE5, 0x64, 0x78}}},
    {"note from measure 2 position 288 to measure 4 position 96",
     [](TrackBuffer& t) { return putnote(t, {2, 288, 4, 96, 60, 100, false, false}); },
     {{}, {}, {0x20, 0xE5, 0xFE, 0x79}, {0xFE, 0xE5, 0xFE, 0x79}, {0xFE, 0xE5, 0x60, 0x78}}},
    {"tempo 150 at measure 3",
     [](TrackBuffer& t) { return puttempo(t, 3, 0, 150); },
     {{}, {}, {}, {0x00, 0x40, 0x6B, 0x78}}},
    {"pitch bend centre", [](TrackBuffer& t) { return putpitch(t, 0, 0, 8192); }, {{0x00, 0x10, 0x00, 0x40}}},
    {"drum kit program with bank code 2", [](TrackBuffer& t) { return putprogram(t, 0, 0, 2, 128); }, {{0x00, 0x30, 0x80, 0x02}}},

    // Notes.
    {"zero length", [](TrackBuffer& t) { return putnote(t, {1, 100, 1, 100, 60, 100, false, false}); }, {{}, {0x64, 0xE4, 0x00, 0x78}}},
    {"no end: one event, length 510",
     [](TrackBuffer& t) { return putnote(t, {1, 96, 1, 0, 60, 100, false, true}); },
     {{}, {0x60, 0xE4, 0xFE, 0x79}}},
    {"no start: held from earlier",
     [](TrackBuffer& t) { return putnote(t, {0, 77, 1, 96, 61, 100, true, false}); },
     {{0xFE, 0xE5, 0xFE, 0x7B}, {0xFE, 0xE5, 0x60, 0x7A}}},
    {"start 510 is the continuation marker",
     [](TrackBuffer& t) { return putnote(t, {0, 510, 0, 500, 60, 100, false, false}); },
     {{0xFE, 0xE5, 0xF4, 0x79}}}, // the length is the end itself: 500
    {"key and velocity bits", [](TrackBuffer& t) { return putnote(t, {0, 0, 0, 1, 127, 1, false, false}); }, {{0x00, 0x80, 0x01, 0xFE}}},
    {"velocity 127", [](TrackBuffer& t) { return putnote(t, {0, 0, 0, 1, 0, 127, false, false}); }, {{0x00, 0xFE, 0x01, 0x00}}},
    {"velocity above 127 clamped", [](TrackBuffer& t) { return putnote(t, {0, 0, 0, 1, 0, 200, false, false}); }, {{0x00, 0xFE, 0x01, 0x00}}},
    {"velocity 255 clamped", [](TrackBuffer& t) { return putnote(t, {0, 0, 0, 1, 0, 255, false, false}); }, {{0x00, 0xFE, 0x01, 0x00}}},
    {"first measure after last: nothing", [](TrackBuffer& t) { return putnote(t, {3, 0, 2, 10, 60, 100, false, false}); }, {}},

    // Positions keep their low 9 bits.
    {"position 600 is 88", [](TrackBuffer& t) { return putcontrol(t, 0, 600, 1, 2); }, {{0x58, 0x40, 0x01, 0x02}}},
    {"position 1023 is 511", [](TrackBuffer& t) { return putcontrol(t, 0, 1023, 1, 2); }, {{0xFF, 0x41, 0x01, 0x02}}},

    // The other kinds.
    {"aftertouch", [](TrackBuffer& t) { return putaftertouch(t, 0, 10, 64); }, {{0x0A, 0x20, 0x40, 0x00}}},
    {"polyphonic aftertouch", [](TrackBuffer& t) { return putpolyaftertouch(t, 0, 300, 60, 90); }, {{0x2C, 0x51, 0x3C, 0x5A}}},
    {"control change", [](TrackBuffer& t) { return putcontrol(t, 0, 0, 7, 100); }, {{0x00, 0x40, 0x07, 0x64}}},
    {"program with normal bank", [](TrackBuffer& t) { return putprogram(t, 0, 5, 0, 33); }, {{0x05, 0x30, 0x21, 0x00}}},
    {"pitch bend lowest", [](TrackBuffer& t) { return putpitch(t, 0, 0, 0); }, {{0x00, 0x10, 0x00, 0x00}}},
    {"pitch bend highest", [](TrackBuffer& t) { return putpitch(t, 0, 0, 16383); }, {{0x00, 0x10, 0x7F, 0x7F}}},
    {"tempo 40", [](TrackBuffer& t) { return puttempo(t, 0, 1, 40); }, {{0x01, 0x40, 0x6B, 0x0A}}},
    {"tempo 240", [](TrackBuffer& t) { return puttempo(t, 0, 1, 240); }, {{0x01, 0x40, 0x6B, 0xD2}}},
    {"data bytes take the low 8 bits", [](TrackBuffer& t) { return putcontrol(t, 0, 0, 0x1FF, -1); }, {{0x00, 0x40, 0xFF, 0xFF}}},
};

TEST(Encoders, Bytes)
{
    for (const Case& c : cases) {
        // A fresh track per case, since encoders append and earlier bytes would otherwise show up
        // in the comparison.
        TrackBuffer track;
        // Five measures reach the furthest one used, measure 4 of the held note. They must exist
        // before the call, because an encoder returns 0 for a missing measure.
        ASSERT_EQ(track.ensuremeasures(5), 1);
        // The result is 1 even for the note whose first measure lies after its last: writing
        // nothing is no failure.
        EXPECT_EQ(c.put(track), 1) << c.what;
        for (int m = 0; m < 5; ++m) {
            // Comparing omitted measures with an empty value also catches stray events written
            // outside the expected ones.
            Bytes expected = m < static_cast<int>(c.measures.size()) ? c.measures[m] : Bytes{};
            EXPECT_EQ(sngtest::measurebytes(track, m), expected) << c.what << ", measure " << m;
        }
    }
}

// The encoders do not sort: position 200 is put before position 0 and stays first, so time order
// within a measure is up to the caller.
TEST(Encoders, EventsAppendInOrder)
{
    TrackBuffer track;
    track.ensuremeasures(1);
    putcontrol(track, 0, 200, 10, 64);
    putnote(track, {0, 0, 0, 96, 60, 100, false, false});
    EXPECT_EQ(sngtest::measurebytes(track, 0), (Bytes{0xC8, 0x40, 0x0A, 0x40, 0x00, 0xE4, 0x60, 0x78}));
}

TEST(Encoders, MissingMeasureFails)
{
    TrackBuffer track;
    track.ensuremeasures(5);
    // Five measures have the indexes 0 to 4, so 5 is the first one missing.
    EXPECT_EQ(putcontrol(track, 5, 0, 7, 100), 0);
    EXPECT_EQ(puttempo(track, -1, 0, 120), 0);
    // A note over measures 3 to 6 keeps the events of 3 and 4.
    EXPECT_EQ(putnote(track, {3, 0, 6, 10, 60, 100, false, false}), 0);
    // Four bytes are one event: the note's start here, its continuation in measure 4. A failed
    // call is not rolled back.
    EXPECT_EQ(track.measure(3)->length(), 4u);
    EXPECT_EQ(track.measure(4)->length(), 4u);
    // The failed note must not have added measures 5 and 6 on its way.
    EXPECT_EQ(track.measurecount(), 5);
    // The highest measure index: the loop ends.
    EXPECT_EQ(putnote(track, {32767, 0, 32767, 10, 60, 100, false, false}), 0);
}

} // namespace
