// The tunepack program: its command line, output and exit status.
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

struct Result {
    int status = -1;
    std::string out, err;
};

std::string shellquote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string slurp(const std::string& path)
{
    auto b = TempDir::read(path);
    return std::string(b.begin(), b.end());
}

// Runs tunepack with the arguments in `dir` as working directory.
Result tunepack(const TempDir& dir, const std::string& args)
{
    std::string out = dir.file("stdout.txt"), err = dir.file("stderr.txt");
    std::string command = "cd " + shellquote(dir.path().string()) + " && " + shellquote(TUNEPACK_EXE) + " " + args + " >" +
                          shellquote(out) + " 2>" + shellquote(err) + " </dev/null";
    int raw = std::system(command.c_str());
    Result r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    fs::remove(out);
    fs::remove(err);
    return r;
}

// A MIDI file without any event: whatever the loading does, its song is
// empty.
void writeemptymidi(const TempDir& dir)
{
    testsupport::Track t;
    t.end();
    dir.write("empty.mid", testsupport::Smf(1, 96).track(t).bytes());
}

const std::string usage = "MIDI file to KORG-i3 song converter, tunepack " TUNEPACK_VERSION "\n"
                          "usage: tunepack file.mid file.sng\n";

TEST(Tunepack, UsageWithFewerThanTwoArguments)
{
    for (const char* args : {"", "song.mid"}) {
        TempDir dir;
        Result r = tunepack(dir, args);
        EXPECT_EQ(r.status, 2) << '"' << args << '"';
        EXPECT_EQ(r.out, usage);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(fs::is_empty(dir.path())) << "no file is touched";
    }
}

TEST(Tunepack, ConvertsAndIgnoresFurtherArguments)
{
    TempDir dir;
    writeemptymidi(dir);
    Result r = tunepack(dir, "empty.mid out.sng extra.sng");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.find("error:"), std::string::npos) << r.err;
    EXPECT_EQ(fs::file_size(dir.file("out.sng")), 3718u);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"empty.mid", "out.sng"}));
}

TEST(Tunepack, ErrorGivesStatusOne)
{
    TempDir dir;
    writeemptymidi(dir);
    Result r = tunepack(dir, "empty.mid missing/out.sng");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("error: cannot write missing/out.sng: No such file or directory\n"), std::string::npos) << r.err;
}

} // namespace
