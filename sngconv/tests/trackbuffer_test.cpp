// Track buffers: growing, appending and the bytes a track writes.
#include "sngconv/trackbuffer.h"

#include <gtest/gtest.h>

#include "sngformat/meter.h"
#include "testhelpers.h"

namespace {

using sngconv::TrackBuffer;
using sngtest::Bytes;

// A track without measures is a successful write of no bytes: write() resets the written length
// and returns 1 before it reaches the end record, so not even those 4 bytes appear.
TEST(TrackBuffer, EmptyTrackWritesNothing)
{
    TrackBuffer track;
    int result = 0;
    EXPECT_EQ(sngtest::writetrack(track, &result), Bytes{});
    EXPECT_EQ(result, 1);
    EXPECT_EQ(track.writtenlength(), 0u);
    EXPECT_EQ(track.filelength(), 0u);
}

// The bytes of small tracks: each measure as its header (index, 0x60, 0x00,
// meter code) and its events, then the end record (0x80 0x71 and the index
// of the last measure in 10 bits).
TEST(TrackBuffer, WrittenBytes)
{
    // 0x13 is 19, the meter code a measure has until one is set. The last case comes to 20 bytes:
    // three headers of 4, one event of 4 and the end record of 4.
    struct Case {
        const char* what;
        int measures;
        std::vector<std::pair<int, Bytes>> appends;
        Bytes expected;
    } cases[] = {
        {"one measure without events", 1, {}, {0x00, 0x60, 0x00, 0x13, 0x80, 0x71, 0x00, 0x00}},
        {"three measures, 8 bytes in the first: 24 bytes",
         3,
         {{0, {1, 2, 3, 4}}, {0, {5, 6, 7, 8}}},
         {0x00, 0x60, 0x00, 0x13, 1, 2, 3, 4, 5, 6, 7, 8, 0x01, 0x60, 0x00, 0x13, 0x02, 0x60, 0x00, 0x13, 0x80, 0x71, 0x02, 0x00}},
        {"events in the last measure only",
         3,
         {{2, {0xAA, 0xBB, 0xCC, 0xDD}}},
         {0x00, 0x60, 0x00, 0x13, 0x01, 0x60, 0x00, 0x13, 0x02, 0x60, 0x00, 0x13, 0xAA, 0xBB, 0xCC, 0xDD, 0x80, 0x71, 0x02, 0x00}},
    };
    for (const Case& c : cases) {
        TrackBuffer track;
        ASSERT_EQ(track.ensuremeasures(static_cast<std::int16_t>(c.measures)), 1);
        for (const auto& a : c.appends)
            ASSERT_EQ(track.append(a.first, a.second.data(), static_cast<std::uint32_t>(a.second.size())), 1);
        int result = 0;
        EXPECT_EQ(sngtest::writetrack(track, &result), c.expected) << c.what;
        EXPECT_EQ(result, 1) << c.what;
        // The two lengths are reached separately: write() adds up what it puts out, while
        // filelength() works from the measure lengths alone. Both have to match the real byte
        // count.
        EXPECT_EQ(track.writtenlength(), c.expected.size()) << c.what;
        EXPECT_EQ(track.filelength(), c.expected.size()) << c.what;
    }
}

TEST(TrackBuffer, HeaderCarriesTheMeterCode)
{
    TrackBuffer track;
    track.ensuremeasures(3);
    track.measure(1)->settimesig(sngformat::metercode(3, 4));
    // 0xE1 is 1110 0001 in binary; without the two top bits 10 0001 remains, which is 0x21.
    track.measure(2)->settimesig(0xE1); // the two top bits are not stored
    Bytes out = sngtest::writetrack(track);
    ASSERT_EQ(out.size(), 16u);
    // Empty measures take up only their 4-byte header, so the meter codes lie at offsets 3, 7 and
    // 11.
    EXPECT_EQ(out[3], 0x13);
    EXPECT_EQ(out[7], 0x12);
    EXPECT_EQ(out[11], 0x21);
}

// Only measures 0 to 255 can be stored; the end record still names the last
// measure, in 10 bits.
TEST(TrackBuffer, MeasuresAbove255AreNotWritten)
{
    // The end bytes hold the last index, low byte first: 300 measures end at 299, or 0x12B, giving
    // 0x2B 0x01. With 1025 the last index is 1024, whose low 10 bits are all 0.
    struct Case {
        int measures;
        std::uint8_t end2, end3;
    } cases[] = {{256, 0xFF, 0x00}, {257, 0x00, 0x01}, {300, 0x2B, 0x01}, {1024, 0xFF, 0x03}, {1025, 0x00, 0x00}};
    for (const Case& c : cases) {
        TrackBuffer track;
        ASSERT_EQ(track.ensuremeasures(static_cast<std::int16_t>(c.measures)), 1);
        Bytes event = {0x11, 0x22, 0x33, 0x44};
        track.append(255, event.data(), 4);
        // With 256 measures this index is 255 again, so the event joins the one appended just
        // before.
        track.append(c.measures - 1, event.data(), 4); // past 255: dropped
        Bytes out = sngtest::writetrack(track);
        // 256 headers, one event and the end record make 1032 bytes; the second event in measure
        // 255 makes it 1036 for the 256 case.
        ASSERT_EQ(out.size(), 256u * 4 + 4 + 4 + (c.measures == 256 ? 4 : 0)) << c.measures;
        EXPECT_EQ(track.writtenlength(), out.size());
        EXPECT_EQ(track.filelength(), out.size());
        EXPECT_EQ(track.hasunstoredmeasures(), c.measures > 256);
        // Measure 255's header and event, then the end record.
        std::size_t h = 255 * 4;
        // The 255 measures before this one are empty, so its header starts at 255 * 4 = 1020.
        EXPECT_EQ(Bytes(out.begin() + h, out.begin() + h + 8), (Bytes{0xFF, 0x60, 0x00, 0x13, 0x11, 0x22, 0x33, 0x44}));
        EXPECT_EQ(Bytes(out.end() - 4, out.end()), (Bytes{0x80, 0x71, c.end2, c.end3})) << c.measures;
    }
}

// Appending never creates a measure: the index must already lie below the measure count, and a
// refused append returns 0.
TEST(TrackBuffer, AppendNeedsTheMeasure)
{
    TrackBuffer track;
    const std::uint8_t b[4] = {1, 2, 3, 4};
    EXPECT_EQ(track.append(0, b, 4), 0);
    EXPECT_EQ(track.measure(0), nullptr);
    ASSERT_EQ(track.ensuremeasures(2), 1);
    EXPECT_EQ(track.append(2, b, 4), 0); // index = measure count
    EXPECT_EQ(track.append(-1, b, 4), 0);
    EXPECT_EQ(track.append(1, b, 4), 1);
    EXPECT_EQ(track.measure(1)->length(), 4u);
    EXPECT_EQ(track.measure(2), nullptr);
    EXPECT_EQ(track.measure(-1), nullptr);
}

// A count at or below the present one, even a negative one, succeeds and leaves the measures and
// their bytes alone.
TEST(TrackBuffer, EnsureMeasuresOnlyGrows)
{
    TrackBuffer track;
    sngtest::fill(track, 2, {1, 2, 3, 4});
    ASSERT_EQ(track.measurecount(), 3);
    EXPECT_EQ(track.ensuremeasures(2), 1);
    EXPECT_EQ(track.ensuremeasures(3), 1);
    EXPECT_EQ(track.ensuremeasures(-5), 1);
    EXPECT_EQ(track.measurecount(), 3);
    EXPECT_EQ(sngtest::measurebytes(track, 2), (Bytes{1, 2, 3, 4}));
    EXPECT_EQ(track.ensuremeasures(5), 1);
    EXPECT_EQ(track.measurecount(), 5);
    EXPECT_EQ(track.measure(4)->length(), 0u);
    EXPECT_EQ(track.measure(4)->timesig(), 19);
}

// A measure is not limited to 65535 bytes.
TEST(TrackBuffer, LargeMeasure)
{
    TrackBuffer track;
    Bytes big(70000, 0x5A);
    sngtest::fill(track, 0, big);
    sngtest::fill(track, 0, {1, 2, 3, 4});
    EXPECT_EQ(track.measure(0)->length(), 70004u);
    // 70004 bytes of events plus 4 for the header and 4 for the end record.
    EXPECT_EQ(track.filelength(), 70012u);
}

TEST(Timesigcode, Codes)
{
    // Over 4, 8 and 16 the code is 16, 32 or 48 plus the numerator less one: 6/8 gives 32 + 5 =
    // 37. The cases over 2 and 32 give 19, the code of 4/4, whatever their numerator. For 250/4
    // the sum 16 + 249 = 265 wraps to 9.
    struct {
        int numerator, denominator;
        int code;
    } cases[] = {
        {4, 4, 19}, {3, 4, 18}, {6, 8, 37}, {3, 8, 34}, {5, 16, 52}, {2, 2, 19}, {3, 2, 19}, {7, 32, 19},
        {1, 4, 16}, {16, 16, 63}, {250, 4, 9}, // 265 in 8 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(sngformat::metercode(c.numerator, c.denominator), c.code) << c.numerator << "/" << c.denominator;
}

} // namespace
