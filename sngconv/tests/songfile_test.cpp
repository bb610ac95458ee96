// The song file as the conversion writes it, and what happens when it
// cannot be written.
#include "sngconv/songfile.h"

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "sngconv/convert.h"
#include "testhelpers.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"
#include "testsupport/wasmskip.h"
#include "transcribed.h"

namespace {

namespace fs = std::filesystem;
using sngtest::Bytes;
using testsupport::TempDir;

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// A MIDI file without any event: whatever the loading does, its song is
// empty.
std::string writeemptymidi(const TempDir& dir)
{
    testsupport::Track t;
    t.end();
    return dir.write("empty.mid", testsupport::Smf(0, 96).track(t).bytes());
}

std::string progresslines()
{
    std::string s;
    for (int t = 0; t < 17; ++t)
        s += "write track " + std::to_string(t) + "   \r";
    return s;
}

TEST(Convert, EmptySong)
{
    TempDir dir;
    std::string mid = writeemptymidi(dir);
    std::string sng = dir.file("out.sng");
    sngtest::CapturedMessages out;
    EXPECT_EQ(sngconv::convert(mid.c_str(), sng.c_str(), out.messages), 0);
    Bytes file = TempDir::read(sng);
    EXPECT_EQ(file.size(), 3718u);
    EXPECT_EQ(file, sngtest::expectedemptysong("empty")); // named after its file
    EXPECT_NE(out.text().find(progresslines()), std::string::npos);
}

// The target is refused with the system's reason, before any track is
// written.
TEST(Convert, CannotWrite)
{
    TempDir dir;
    std::string mid = writeemptymidi(dir);
    std::string missing = dir.file("missing/x.sng");
    std::string directory = dir.path().string();
    struct Case {
        std::string target;
        std::string error;
    } cases[] = {
        {missing, "error: cannot write " + missing + ": No such file or directory\n"},
        {directory, "error: cannot write " + directory + ": Is a directory\n"},
    };
    for (const Case& c : cases) {
        sngtest::CapturedMessages out;
        EXPECT_EQ(sngconv::convert(mid.c_str(), c.target.c_str(), out.messages), 1) << c.target;
        std::string text = out.text();
        ASSERT_GE(text.size(), c.error.size()) << text;
        EXPECT_EQ(text.substr(text.size() - c.error.size()), c.error);
        EXPECT_EQ(text.find("write track"), std::string::npos) << text;
    }
    EXPECT_EQ(dir.names(), std::set<std::string>{"empty.mid"});
}

#ifndef _WIN32
// A link is followed and the file it names keeps its permissions; a device
// is written directly.
TEST(Convert, LinksAndDevices)
{
    TempDir dir;
    std::string mid = writeemptymidi(dir);
    fs::create_directory(dir.path() / "real");
    std::string real = dir.write("real/old.sng", std::string("old"));
    chmod(real.c_str(), 0640);
    fs::create_symlink("real/old.sng", dir.file("link.sng"));

    for (std::string target : {dir.file("link.sng"), std::string("/dev/null")}) {
        sngtest::CapturedMessages out;
        EXPECT_EQ(sngconv::convert(mid.c_str(), target.c_str(), out.messages), 0) << target;
        EXPECT_EQ(out.text().find("error:"), std::string::npos) << target;
    }
    EXPECT_TRUE(fs::is_symlink(dir.file("link.sng")));
    EXPECT_EQ(TempDir::read(real), sngtest::expectedemptysong("empty"));
    struct stat st;
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"empty.mid", "link.sng", "real"}));
    EXPECT_EQ(dir.names("real"), std::set<std::string>{"old.sng"});
}

// A write that fails part-way (the file-size limit is reached): the error
// names the reason, the temporary file is gone and the old song file is
// untouched. Runs in a child process so that the limit ends with it.
TEST(Convert, WriteFailingPartWay)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    TempDir dir;
    std::string mid = writeemptymidi(dir);
    std::string sng = dir.write("song.sng", std::string("the user's old song"));
    std::string log = dir.file("messages.txt");

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {1000, 1000};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(99);
        platform::FilePtr logfile = platform::openfile(log.c_str(), "wb");
        messages::Messages messages(logfile.get());
        int status = sngconv::convert(mid.c_str(), sng.c_str(), messages);
        logfile.reset();
        _exit(status);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    Bytes logbytes = TempDir::read(log);
    std::string logtext(logbytes.begin(), logbytes.end());
    std::string error = "error: cannot write " + sng + ": File too large\n";
    ASSERT_GE(logtext.size(), error.size()) << logtext;
    EXPECT_EQ(logtext.substr(logtext.size() - error.size()), error);
    EXPECT_EQ(logtext.find("error:"), logtext.size() - error.size()) << "one error line";
    EXPECT_EQ(TempDir::read(sng), text("the user's old song"));
    EXPECT_EQ(dir.names(), (std::set<std::string>{"empty.mid", "messages.txt", "song.sng"}));
}

#endif

// The swap file for the test below: it takes measures and cannot give them
// back (a stream opened for writing only).
std::string writeonlyswap;
platform::FilePtr openwriteonlyswap()
{
    return platform::openfile(writeonlyswap.c_str(), "wb");
}

// A write that fails part-way on every system: the start of the song file
// is out, then a track cannot be brought back from the swap file. The error
// names the song file, the old song file stays as it was and the temporary
// file beside it is gone.
TEST(SongFile, WriteFailingPartWayKeepsTheOldFile)
{
    TempDir dir, swapdir;
    writeonlyswap = swapdir.file("swap");
    std::string sng = dir.write("song.sng", std::string("the user's old song"));
    sngconv::SongImage song(openwriteonlyswap);
    sngtest::fill(song.tracks_[3], 0, Bytes(1000, 0x42));
    song.swapout();
    ASSERT_FALSE(song.tracks_[3].measure(0)->inmemory());

    sngtest::CapturedMessages out;
    EXPECT_FALSE(sngconv::writesongfile(song, sng.c_str(), out.messages));
    std::string messages = out.text();
    const std::string error = "error: cannot write " + sng + ": ";
    EXPECT_NE(messages.find(error), std::string::npos) << messages;
    EXPECT_EQ(messages.find("error:"), messages.rfind("error:")) << "one error line: " << messages;
    EXPECT_NE(messages.find("write track 3"), std::string::npos) << "tracks 0 to 2 were written: " << messages;
    EXPECT_EQ(TempDir::read(sng), text("the user's old song"));
    EXPECT_EQ(dir.names(), std::set<std::string>{"song.sng"});
}

// A song whose track data does not fit the 16-bit addresses is refused
// before anything is written; one that just fits is written.
TEST(SongFile, TooLarge)
{
    // One measure of n bytes: header + n + end record, padded to 16.
    struct Case {
        std::uint32_t bytes;
        bool written;
        std::string message;
    } cases[] = {
        {974104, true, ""}, // 974112 bytes of track data, the most there is room for
        {974105, false, "error: song too large for the song file (974128 bytes of track data, at most 974112)\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        std::string sng = dir.write("song.sng", std::string("old"));
        sngconv::SongImage song;
        sngtest::fill(song.tracks_[0], 0, Bytes(c.bytes, 0x42));
        sngtest::CapturedMessages out;
        EXPECT_EQ(sngconv::writesongfile(song, sng.c_str(), out.messages), c.written) << c.bytes;
        Bytes file = TempDir::read(sng);
        if (c.written) {
            EXPECT_EQ(file.size(), 3718u + 974112u);
            EXPECT_EQ(sngtest::address(file, 1), 0xFFFFu);
            EXPECT_EQ(sngtest::address(file, 270), 0xFFFFu);
            EXPECT_EQ(out.text().find("error"), std::string::npos);
        } else {
            EXPECT_EQ(file, text("old"));
            EXPECT_EQ(out.text(), c.message);
            EXPECT_TRUE(out.messages.haderror());
        }
        EXPECT_EQ(dir.names(), std::set<std::string>{"song.sng"}) << c.bytes;
    }
}

// Measures past index 255 are not stored, and the user is told once.
TEST(SongFile, LongerThan256Measures)
{
    const std::string warning = "warning: song is longer than 256 measures; later measures are not stored\n";
    struct Case {
        std::int16_t track3, track5;
        bool warned;
    } cases[] = {{256, 0, false}, {257, 0, true}, {300, 400, true}};
    for (const Case& c : cases) {
        sngconv::SongImage song;
        song.tracks_[3].ensuremeasures(c.track3);
        song.tracks_[5].ensuremeasures(c.track5);
        std::string messages;
        Bytes file = sngtest::writesong(song, &messages);
        EXPECT_FALSE(file.empty());
        std::size_t first = messages.find(warning);
        EXPECT_EQ(first != std::string::npos, c.warned) << c.track3;
        if (first != std::string::npos) {
            EXPECT_EQ(messages.find(warning, first + 1), std::string::npos) << "printed twice";
        }
        EXPECT_EQ(messages.find("error"), std::string::npos);
    }
}

} // namespace
