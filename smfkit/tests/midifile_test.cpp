// MidiFile: view sizes, bounds of getbuffer, the file in memory, borrowed
// streams, shared images, write mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/fileio.h"
#include "smfkit/midifile.h"
#include "testsupport/tempdir.h"
#include "testsupport/wasmskip.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

using smfkit::MidiFile;

// Bytes whose value tells their position.
std::vector<unsigned char> counting(std::size_t n)
{
    std::vector<unsigned char> v(n);
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<unsigned char>((i * 7 + i / 256) & 0xFF);
    return v;
}

TEST(MidiFile, WindowSizeFollowsModeAndFileLength)
{
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        std::size_t length;
        int mode;
        std::uint16_t bufsize;
    } cases[] = {
        {"mode 1, small file: the whole file", 200, smfkit::modewhole, 200},
        {"mode 1, largest whole file", 32767, smfkit::modewhole, 32767},
        {"mode 1, 32768 bytes: window", 32768, smfkit::modewhole, 1024},
        {"mode 1, 40 KiB: window like mode 0", 40 * 1024, smfkit::modewhole, 1024},
        {"mode 0, small file: window", 200, smfkit::modewindow, 1024},
        {"mode 1, empty file: window", 0, smfkit::modewhole, 1024},
    };
    for (const Case& c : cases) {
        std::string path = dir.write("f.bin", counting(c.length));
        MidiFile f(path.c_str(), nullptr, c.mode);
        EXPECT_TRUE(f.isopen()) << c.what;
        EXPECT_EQ(f.getbufsize(), c.bufsize) << c.what;
        EXPECT_EQ(f.getfilelength(), static_cast<std::int32_t>(c.length)) << c.what;
    }
}

TEST(MidiFile, WithoutStreamEveryReadFails)
{
    testsupport::TempDir dir;
    std::string missing = dir.file("missing.mid");
    for (const char* name : {static_cast<const char*>(nullptr), missing.c_str()}) {
        MidiFile f(name, nullptr, smfkit::modewindow);
        EXPECT_FALSE(f.isopen());
        EXPECT_EQ(f.getbufsize(), 16);
        EXPECT_EQ(f.getfilelength(), 0);
        EXPECT_EQ(f.getbuffer(0, 1), nullptr);
        EXPECT_EQ(f.available(0), 0u);
    }
}

TEST(MidiFile, GetbufferBounds)
{
    testsupport::TempDir dir;
    const auto bytes = counting(5000);
    std::string path = dir.write("f.bin", bytes);
    MidiFile f(path.c_str(), nullptr, smfkit::modewindow);
    // 4 bytes starting 3 before the end run past it; 4 before the end fit.
    EXPECT_EQ(f.getbuffer(5000 - 3, 4), nullptr);
    ASSERT_NE(f.getbuffer(5000 - 4, 4), nullptr);
    EXPECT_EQ(std::memcmp(f.getbuffer(5000 - 4, 4), &bytes[5000 - 4], 4), 0);
    // Never more than the window at once, however large the file.
    EXPECT_EQ(f.getbuffer(0, 1025), nullptr);
    EXPECT_NE(f.getbuffer(0, 1024), nullptr);
    EXPECT_EQ(f.getbuffer(-1, 1), nullptr);
    EXPECT_NE(f.getbuffer(5000, 0), nullptr); // nothing, at the very end
    EXPECT_EQ(f.getbuffer(5001, 0), nullptr);

    EXPECT_EQ(f.available(-1), 0u);
    EXPECT_EQ(f.available(0), 1024u);
    EXPECT_EQ(f.available(4990), 10u);
    EXPECT_EQ(f.available(5000), 0u);
}

// Every request is answered from the bytes read at open: the view never
// moves or copies anything, wherever the requests jump.
TEST(MidiFile, RequestsAreAnsweredFromTheFileInMemory)
{
    testsupport::TempDir dir;
    const auto bytes = counting(3000);
    std::string path = dir.write("f.bin", bytes);
    MidiFile f(path.c_str(), nullptr, smfkit::modewindow);
    const unsigned char* first = f.getbuffer(0, 8);
    ASSERT_NE(first, nullptr);
    for (std::int32_t pos : {1000, 1020, 2500, 10, 1976, 0}) {
        const std::uint32_t n = std::min<std::uint32_t>(1024, 3000 - pos);
        const unsigned char* p = f.getbuffer(pos, n);
        ASSERT_NE(p, nullptr) << pos;
        EXPECT_EQ(p, first + pos) << pos;
        EXPECT_EQ(std::memcmp(p, &bytes[pos], n), 0) << pos;
    }
}

TEST(MidiFile, WholeFileIsReadAtOpen)
{
    testsupport::TempDir dir;
    const auto bytes = counting(200);
    std::string path = dir.write("f.bin", bytes);
    MidiFile f(path.c_str(), nullptr, smfkit::modewhole);
    // The file changes on disk: the reader still has what it read at open.
    dir.write("f.bin", std::vector<unsigned char>(200, 0xEE));
    const unsigned char* p = f.getbuffer(0, 200);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(std::memcmp(p, bytes.data(), 200), 0);
    EXPECT_EQ(f.getbuffer(150, 50), p + 150);
}

TEST(MidiFile, BorrowedStreamIsRewoundAndLeftOpen)
{
    testsupport::TempDir dir;
    const auto bytes = counting(300);
    std::string path = dir.write("f.bin", bytes);
    std::FILE* stream = std::fopen(path.c_str(), "rb");
    ASSERT_NE(stream, nullptr);
    std::fseek(stream, 123, SEEK_SET);
    {
        MidiFile f(nullptr, stream, smfkit::modewindow);
        EXPECT_EQ(f.getfile(), stream);
        EXPECT_EQ(f.getfilelength(), 300);
        EXPECT_EQ(std::ftell(stream), 0);
        const unsigned char* p = f.getbuffer(100, 4);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(std::memcmp(p, &bytes[100], 4), 0);
    }
    // Still open: usable after the reader is gone.
    EXPECT_EQ(std::fseek(stream, 5, SEEK_SET), 0);
    EXPECT_EQ(std::fgetc(stream), bytes[5]);
    std::fclose(stream);
}

// Files of any size are read into memory; what getbuffer answers is the
// same as for a small file.
TEST(MidiFile, LargeFileIsReadIntoMemoryToo)
{
    testsupport::TempDir dir;
    const std::size_t length = 16 * 1024 * 1024 + 5000;
    const auto bytes = counting(length);
    std::string path = dir.write("big.bin", bytes);
    MidiFile f(path.c_str(), nullptr, smfkit::modewhole);
    EXPECT_EQ(f.getbufsize(), 1024);
    EXPECT_EQ(f.getfilelength(), static_cast<std::int32_t>(length));
    dir.write("big.bin", std::vector<unsigned char>(10, 0xEE)); // changed on disk: not seen
    for (std::size_t pos : {std::size_t{0}, std::size_t{1020}, length - 1024, std::size_t{77777}, std::size_t{3},
                            length - 1}) {
        std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(1024, length - pos));
        const unsigned char* p = f.getbuffer(static_cast<std::int32_t>(pos), n);
        ASSERT_NE(p, nullptr) << pos;
        EXPECT_EQ(std::memcmp(p, &bytes[pos], n), 0) << pos;
    }
    EXPECT_EQ(f.getbuffer(static_cast<std::int32_t>(length - 3), 4), nullptr);
}

// A stream that cannot seek (a pipe, a FIFO, `<(command)` in a shell) is
// read to its end: the image holds every byte, in blocks that grow.
TEST(FileImage, StreamThatCannotSeekIsReadToItsEnd)
{
    TESTSUPPORT_SKIP_UNDER_WASM(threads);
#ifdef _WIN32
    GTEST_SKIP() << "made with a POSIX pipe";
#else
    struct Case {
        const char* what;
        std::size_t length;
    } cases[] = {
        {"nothing", 0},
        {"one byte", 1},
        {"exactly the first block", 65536},
        {"several blocks", 300000},
    };
    for (const Case& c : cases) {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const auto bytes = counting(c.length);
        std::thread writer([&] {
            std::size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t n = write(fds[1], bytes.data() + done, bytes.size() - done);
                if (n <= 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            close(fds[1]);
        });
        platform::FilePtr stream(fdopen(fds[0], "rb"));
        ASSERT_TRUE(stream) << c.what;
        smfkit::FileImage image;
        EXPECT_EQ(image.load(stream.get()), smfkit::FileImage::Load::ok) << c.what;
        writer.join();
        ASSERT_EQ(image.length(), static_cast<std::int32_t>(c.length)) << c.what;
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image.data())) << c.what;
    }
#endif
}

// Readers made on one image look at the same bytes, each through the view
// of its own mode, and need no stream.
TEST(MidiFile, ReadersShareOneImage)
{
    testsupport::TempDir dir;
    const auto bytes = counting(2000);
    std::string path = dir.write("f.bin", bytes);
    platform::FilePtr stream = platform::openfile(path.c_str(), "rb");
    ASSERT_TRUE(stream);
    smfkit::FileImage image;
    ASSERT_EQ(image.load(stream.get()), smfkit::FileImage::Load::ok);
    EXPECT_EQ(std::ftell(stream.get()), 0);
    stream.reset();
    dir.write("f.bin", std::vector<unsigned char>(2000, 0xEE));

    MidiFile a(image, smfkit::modewindow, path.c_str());
    MidiFile b(image, smfkit::modewhole);
    EXPECT_TRUE(a.isopen());
    EXPECT_EQ(a.getfile(), nullptr);
    EXPECT_EQ(a.getfilelength(), 2000);
    EXPECT_EQ(a.getbufsize(), 1024);
    EXPECT_EQ(b.getbufsize(), 2000);
    EXPECT_EQ(a.getbuffer(100, 4), image.data() + 100);
    EXPECT_EQ(b.getbuffer(100, 4), image.data() + 100);
    EXPECT_EQ(std::memcmp(b.getbuffer(0, 2000), bytes.data(), 2000), 0);
    EXPECT_EQ(a.getbuffer(0, 1025), nullptr);
    EXPECT_EQ(a.image(), &image);

    smfkit::FileImage empty;
    MidiFile e(empty, smfkit::modewhole);
    EXPECT_EQ(e.getbufsize(), 1024);
    EXPECT_NE(e.getbuffer(0, 0), nullptr); // nothing, at the very end
    EXPECT_EQ(e.getbuffer(0, 1), nullptr);
}

TEST(MidiFile, WriteModeWritesTheWindowBack)
{
    testsupport::TempDir dir;
    std::string path = dir.file("out.bin");
    {
        MidiFile f(path.c_str(), nullptr, smfkit::modewrite);
        ASSERT_TRUE(f.isopen());
        EXPECT_EQ(f.getbufsize(), 1024);
        EXPECT_EQ(f.getbuffer(1, 4), nullptr); // beyond what was written
        unsigned char* p = f.getbuffer(0, 1000);
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < 1000; ++i)
            p[i] = static_cast<unsigned char>(i);
        p = f.getbuffer(1000, 100); // does not fit: the window is written first
        ASSERT_NE(p, nullptr);
        std::memset(p, 0xAB, 100);
        EXPECT_EQ(f.getfilelength(), 1100);
        p = f.getbuffer(10, 2); // rewrite earlier bytes
        ASSERT_NE(p, nullptr);
        p[0] = 0xCC;
        p[1] = 0xDD;
    }
    auto back = testsupport::TempDir::read(path);
    ASSERT_EQ(back.size(), 1100u);
    EXPECT_EQ(back[9], 9);
    EXPECT_EQ(back[10], 0xCC);
    EXPECT_EQ(back[11], 0xDD);
    EXPECT_EQ(back[999], static_cast<unsigned char>(999));
    EXPECT_EQ(back[1099], 0xAB);
}

TEST(MidiFile, FailedWriteIsReported)
{
    TESTSUPPORT_SKIP_UNDER_WASM(stderrcapture);
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    struct Recording : MidiFile {
        using MidiFile::MidiFile;
        std::vector<std::string> errors;
        void error(const char* m) override { errors.push_back(m); }
    };
    testing::internal::CaptureStderr();
    {
        Recording f("/dev/full", nullptr, smfkit::modewrite);
        ASSERT_TRUE(f.isopen());
        ASSERT_NE(f.getbuffer(0, 100), nullptr);
        f.flush();
        EXPECT_EQ(f.errors, (std::vector<std::string>{"write error (maybe disk full)"}));
        // The data stay in the window: the next flush tries again.
        f.flush();
        EXPECT_EQ(f.errors.size(), 2u);
    }
    // Closing tries once more (the override is gone by then).
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: write error (maybe disk full)\n");
}

TEST(MidiFile, DefaultMessagesGoToStandardError)
{
    TESTSUPPORT_SKIP_UNDER_WASM(stderrcapture);
    MidiFile f(nullptr, nullptr, smfkit::modewindow);
    testing::internal::CaptureStderr();
    f.error("missing midi header MThd");
    f.warning("wrong midi type");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "error: missing midi header MThd\nwarning: wrong midi type\n");
}

TEST(MidiFile, VersionIsText)
{
    ASSERT_NE(smfkit::version(), nullptr);
    EXPECT_NE(std::string(smfkit::version()), "");
}

} // namespace
