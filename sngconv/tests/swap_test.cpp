// Measures moving to the swap file and back.
#include "sngconv/swapstore.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "sngconv/songimage.h"
#include "sngconv/trackbuffer.h"
#include "testhelpers.h"
#include "testsupport/wasmskip.h"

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

// The measures of a track that need a copy go out together, one after the
// other in the file (one write), and a track that lies there so comes back
// in one read; a track whose copies are scattered comes back one by one.
TEST(Swap, ATrackGoesOutTogether)
{
    SwapStore swap;
    TrackBuffer track(&swap);
    filltrack(track);
    sngtest::fill(track, 3, pattern(30, 3));
    const Bytes before = sngtest::writetrack(track);
    track.swapout();
    EXPECT_EQ(track.measure(1)->swapoffset(), track.measure(0)->swapoffset() + 4);
    EXPECT_EQ(track.measure(3)->swapoffset(), track.measure(1)->swapoffset() + 1000);
    EXPECT_EQ(sngtest::writetrack(track), before);
    for (int m : {0, 1, 3})
        EXPECT_FALSE(track.measure(m)->inmemory()) << m;

    // Measure 1 grown: its new copy lies at the end, after measure 3's.
    sngtest::fill(track, 1, pattern(5, 4));
    track.swapout();
    EXPECT_GT(track.measure(1)->swapoffset(), track.measure(3)->swapoffset());
    TrackBuffer expected;
    filltrack(expected);
    sngtest::fill(expected, 1, pattern(5, 4));
    sngtest::fill(expected, 3, pattern(30, 3));
    EXPECT_EQ(sngtest::writetrack(track), sngtest::writetrack(expected));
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

    Bytes file;
    sngconv::SongStream out(file);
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

// Puts land one behind the other at the end, also after reads in between,
// which move the stream elsewhere.
TEST(Swap, PutsGoToTheEndBetweenReads)
{
    SwapStore swap;
    const Bytes a = pattern(10, 1), b = pattern(300, 2), c = pattern(7, 3);
    EXPECT_EQ(swap.put(a.data(), 10), 0);
    EXPECT_EQ(swap.put(b.data(), 300), 10);
    Bytes back(10);
    ASSERT_TRUE(swap.get(0, back.data(), 10));
    EXPECT_EQ(back, a);
    EXPECT_EQ(swap.put(c.data(), 7), 310);
    EXPECT_EQ(swap.size(), 317u);
    for (auto [offset, expected] : {std::pair{0, a}, std::pair{10, b}, std::pair{310, c}}) {
        Bytes got(expected.size());
        ASSERT_TRUE(swap.get(offset, got.data(), static_cast<std::uint32_t>(got.size()))) << offset;
        EXPECT_EQ(got, expected) << offset;
    }
    Bytes past(8);
    EXPECT_FALSE(swap.get(312, past.data(), 8)); // beyond what was put
}

// Swap files on which every write fails.
platform::FilePtr readonlyswap()
{
    // A stream opened for reading only: each write fails at once.
    static testsupport::TempDir dir;
    return platform::openfile(dir.write("readonly", Bytes{}).c_str(), "rb");
}

#ifdef __linux__
platform::FilePtr fulldisk()
{
    return platform::openfile("/dev/full", "r+b"); // every write: "No space left on device"
}
#endif

// A swap file that cannot be written (a full disk) is no failure of the
// conversion: the measures stay in memory and the song is the same.
TEST(Swap, FailingWritesKeepTheMeasuresInMemory)
{
    struct Case {
        const char* what;
        SwapStore::Creator create;
    } cases[] = {
        {"a stream that cannot be written", readonlyswap},
#ifdef __linux__
        {"a full disk", fulldisk},
#endif
    };
    sngconv::SongImage working;
    for (int t = 0; t < 17; ++t)
        for (int m = 0; m < 3; ++m)
            sngtest::fill(working.tracks_[t], m, pattern(8 + 4 * m, t + m));
    working.swapout();
    const Bytes expected = sngtest::writesong(working);
    ASSERT_FALSE(expected.empty());

    for (const Case& c : cases) {
        sngconv::SongImage song(c.create);
        for (int t = 0; t < 17; ++t)
            for (int m = 0; m < 3; ++m)
                sngtest::fill(song.tracks_[t], m, pattern(8 + 4 * m, t + m));
        song.swapout();
        EXPECT_TRUE(song.swap().full()) << c.what;
        EXPECT_NE(song.swap().lasterror(), 0) << c.what;
        for (int t = 0; t < 16; ++t)
            for (int m = 0; m < 3; ++m) {
                EXPECT_TRUE(song.tracks_[t].measure(m)->inmemory()) << c.what << ": track " << t << " measure " << m;
                EXPECT_EQ(song.tracks_[t].measure(m)->swapoffset(), -1) << c.what;
            }
        std::string messages;
        EXPECT_EQ(sngtest::writesong(song, &messages), expected) << c.what;
        EXPECT_EQ(messages.find("error"), std::string::npos) << c.what << ": " << messages;
    }
}

// After the first failed write the store takes nothing more, even where a
// later write would go through: swapping stops, and what was swapped before
// the failure comes back intact. (A file-size limit makes the one write
// fail, in a process of its own; POSIX only.)
TEST(Swap, FailedWriteStopsSwapping)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
#ifdef _WIN32
    GTEST_SKIP() << "file-size limits are POSIX";
#else
    pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        SwapStore swap;
        const Bytes first = pattern(50, 1), large = pattern(200, 2), small = pattern(20, 3);
        if (swap.put(first.data(), 50) != 0)
            _exit(10);
        rlimit limit{100, 100}; // the large block passes the limit, the small one would not
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(11);
        if (swap.put(large.data(), 200) != -1 || !swap.full() || swap.lasterror() != EFBIG)
            _exit(12);
        if (swap.put(small.data(), 20) != -1 || swap.size() != 50)
            _exit(13);
        Bytes back(50);
        if (!swap.get(0, back.data(), 50) || back != first)
            _exit(14);
        TrackBuffer track(&swap);
        sngtest::fill(track, 0, small);
        track.swapout();
        if (!track.measure(0)->inmemory() || track.measure(0)->swapoffset() != -1)
            _exit(15);
        _exit(0);
    }
    int raw = -1;
    ASSERT_EQ(waitpid(child, &raw, 0), child);
    ASSERT_TRUE(WIFEXITED(raw)) << raw;
    EXPECT_EQ(WEXITSTATUS(raw), 0) << "step that failed: 10 first put, 12 failed put, 13 no put after it, "
                                      "14 earlier bytes back, 15 measure kept in memory";
#endif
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
