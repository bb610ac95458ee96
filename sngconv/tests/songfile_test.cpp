// The song file as the conversion writes it, and what happens when it
// cannot be written.
#include "sngconv/songfile.h"

#include <csignal>
#include <filesystem>
#include <set>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sngconv/convert.h"
#include "testhelpers.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"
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
    EXPECT_EQ(file, sngtest::expectedemptysong());
    EXPECT_NE(out.text().find(progresslines()), std::string::npos);
}

// Where the song file goes: replaced safely, followed through a link,
// written directly into a device, or refused with the system's reason.
TEST(Convert, Targets)
{
    TempDir dir;
    std::string mid = writeemptymidi(dir);
    fs::create_directory(dir.path() / "real");
    std::string real = dir.write("real/old.sng", std::string("old"));
    chmod(real.c_str(), 0640);
    fs::create_symlink("real/old.sng", dir.file("link.sng"));
    std::string missing = dir.file("missing/x.sng");

    struct Case {
        const char* what;
        std::string target;
        int status;
        std::string error; // the error line, or empty
    } cases[] = {
        {"a new file", dir.file("new.sng"), 0, ""},
        {"a link", dir.file("link.sng"), 0, ""},
        {"a device", "/dev/null", 0, ""},
        {"a missing directory", missing, 1, "error: cannot write " + missing + ": No such file or directory\n"},
        {"a directory", dir.file("real"), 1, "error: cannot write " + dir.file("real") + ": Is a directory\n"},
    };
    for (const Case& c : cases) {
        sngtest::CapturedMessages out;
        EXPECT_EQ(sngconv::convert(mid.c_str(), c.target.c_str(), out.messages), c.status) << c.what;
        if (c.error.empty()) {
            EXPECT_EQ(out.text().find("error:"), std::string::npos) << c.what;
        } else {
            EXPECT_EQ(out.text(), c.error) << c.what; // refused before any progress
        }
    }
    EXPECT_EQ(TempDir::read(dir.file("new.sng")), sngtest::expectedemptysong());
    EXPECT_TRUE(fs::is_symlink(dir.file("link.sng")));
    EXPECT_EQ(TempDir::read(real), sngtest::expectedemptysong());
    struct stat st;
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"empty.mid", "link.sng", "new.sng", "real"}));
    EXPECT_EQ(dir.names("real"), std::set<std::string>{"old.sng"});
}

// A write that fails part-way (the file-size limit is reached): the error
// names the reason, the temporary file is gone and the old song file is
// untouched. Runs in a child process so that the limit ends with it.
TEST(Convert, WriteFailingPartWay)
{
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
        sngconv::Messages messages(logfile.get());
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
