// Measures moving to the swap file and back.
#include "sngconv/swapstore.h"

#include <cerrno>

#include <gtest/gtest.h>

#include "sngconv/songimage.h"
#include "sngconv/trackbuffer.h"
#include "testhelpers.h"

namespace {

using sngconv::SwapStore;
using sngconv::TrackBuffer;
using sngtest::Bytes;

Bytes pattern(std::size_t n, int seed)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(seed + 7 * i);
    return b;
}

// A track with measures of 4, 1000 and 0 bytes.
void filltrack(TrackBuffer& track)
{
    sngtest::fill(track, 0, pattern(4, 1));
    sngtest::fill(track, 1, pattern(1000, 2));
    track.ensuremeasures(3);
}

TEST(Swap, OutAndBack)
{
    SwapStore swap;
    TrackBuffer track(&swap);
    filltrack(track);
    Bytes before = sngtest::writetrack(track);

    track.swapout();
    ASSERT_TRUE(swap.isopen());
    for (int m : {0, 1}) {
        EXPECT_FALSE(track.measure(m)->inmemory()) << m;
        EXPECT_GE(track.measure(m)->swapoffset(), 0) << m;
    }
    EXPECT_EQ(track.measure(2)->swapoffset(), -1); // nothing to swap

    EXPECT_EQ(sngtest::measurebytes(track, 0), pattern(4, 1));
    EXPECT_EQ(sngtest::measurebytes(track, 1), pattern(1000, 2));
    EXPECT_EQ(sngtest::measurebytes(track, 2), Bytes{});
    // Read back, the copy in the file stays valid.
    EXPECT_TRUE(track.measure(1)->inmemory());
    std::int32_t offset = track.measure(1)->swapoffset();
    EXPECT_GE(offset, 0);
    track.swapout();
    EXPECT_EQ(track.measure(1)->swapoffset(), offset);
    EXPECT_FALSE(track.measure(1)->inmemory());

    // Writing brings each measure back and lets it go again.
    EXPECT_EQ(sngtest::writetrack(track), before);
    EXPECT_FALSE(track.measure(1)->inmemory());
}

TEST(Swap, AppendAfterSwapKeepsTheOldBytes)
{
    SwapStore swap;
    TrackBuffer track(&swap);
    filltrack(track);
    track.swapout();
    std::int32_t old = track.measure(1)->swapoffset();

    Bytes more = {0xDE, 0xAD, 0xBE, 0xEF};
    ASSERT_EQ(track.append(1, more.data(), 4), 1);
    Bytes expected = pattern(1000, 2);
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(track.measure(1)->swapoffset(), -1); // the copy is stale
    EXPECT_EQ(sngtest::measurebytes(track, 1), expected);

    // The next swap-out writes the whole measure as a new copy.
    track.swapout();
    EXPECT_GT(track.measure(1)->swapoffset(), old);
    EXPECT_FALSE(track.measure(1)->inmemory());
    EXPECT_EQ(sngtest::measurebytes(track, 1), expected);
}

TEST(Swap, WithoutSwapFileBytesStayInMemory)
{
    SwapStore swap([]() -> platform::FilePtr {
        errno = EACCES;
        return nullptr;
    });
    TrackBuffer track(&swap);
    filltrack(track);
    Bytes before = sngtest::writetrack(track);
    track.swapout();
    EXPECT_FALSE(swap.isopen());
    EXPECT_TRUE(track.measure(1)->inmemory());
    EXPECT_EQ(track.measure(1)->swapoffset(), -1);
    EXPECT_EQ(sngtest::writetrack(track), before);
}

TEST(Swap, TrackWithoutStoreKeepsBytes)
{
    TrackBuffer track;
    filltrack(track);
    track.swapout();
    EXPECT_TRUE(track.measure(1)->inmemory());
    EXPECT_EQ(sngtest::measurebytes(track, 1), pattern(1000, 2));
}

// Track data that cannot be brought back fails the write: a song file with
// measures silently missing would be worse than none.
TEST(Swap, UnreadableSwapFailsTheWrite)
{
    // Writes succeed and reads fail on a stream opened for writing only.
#ifdef _WIN32
    SwapStore swap([]() { return platform::openfile("NUL", "wb"); });
#else
    SwapStore swap([]() { return platform::openfile("/dev/null", "wb"); });
#endif
    TrackBuffer track(&swap);
    filltrack(track);
    track.swapout();
    ASSERT_FALSE(track.measure(1)->inmemory());
    EXPECT_EQ(track.bytes(1), nullptr);
    const std::uint8_t b[4] = {1, 2, 3, 4};
    EXPECT_EQ(track.append(1, b, 4), 0);
    EXPECT_EQ(track.measure(1)->length(), 1000u);

    platform::FilePtr f = platform::opentempfile();
    sngconv::SongStream out(f.get());
    EXPECT_EQ(track.write(out), 0);
    EXPECT_FALSE(out.ok());
    EXPECT_NE(out.error(), 0);
}

TEST(Swap, ClosedStoreIsNotReopened)
{
    SwapStore swap;
    ASSERT_TRUE(swap.open());
    swap.close();
    EXPECT_FALSE(swap.open());
    TrackBuffer track(&swap);
    filltrack(track);
    track.swapout();
    EXPECT_TRUE(track.measure(1)->inmemory());
}

// The song image swaps the channel tracks, not the song-wide track.
TEST(Swap, SongImageSwapsChannelTracks)
{
    sngconv::SongImage song;
    for (int t = 0; t < 17; ++t)
        sngtest::fill(song.tracks_[t], 0, pattern(8, t));
    song.swapout();
    for (int t = 0; t < 16; ++t)
        EXPECT_FALSE(song.tracks_[t].measure(0)->inmemory()) << t;
    EXPECT_TRUE(song.tracks_[16].measure(0)->inmemory());
    for (int t = 0; t < 17; ++t)
        EXPECT_EQ(sngtest::measurebytes(song.tracks_[t], 0), pattern(8, t)) << t;
}

} // namespace
