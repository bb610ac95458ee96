// The sngdump program as a user runs it: output and exit status.
#include "minijson.h"
#include "songbuilder.h"

#include "platform/fileio.h"
#include "testsupport/process.h"
#include "testsupport/tempdir.h"
#include "testsupport/wasmskip.h"

#include <gtest/gtest.h>

#include "cmdline/options.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace songtest;

namespace {

using Outcome = testsupport::Ran;

// Runs the program with the arguments, as given, and collects its output.
Outcome sngdump(const testsupport::TempDir& dir, const std::vector<std::string>& args)
{
    return testsupport::run({SNGDUMP_EXE, args, dir.path().u8string(), {}});
}

Bytes validsong()
{
    return SongFile().name("TOOL").track(0, Track{{measure({note(0, 60, 100, 96)})}}).bytes();
}

bool endswith(const std::string& s, const std::string& tail)
{
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

const char usage[] = "usage: sngdump [options] file.sng\n";

} // namespace

TEST(SngdumpTool, ValidAndInvalidFiles)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    testsupport::TempDir dir;
    std::string good = dir.write("good.sng", validsong());
    Bytes damaged = validsong();
    damaged[3718 + 5] = 0x00;
    std::string bad = dir.write("bad.sng", damaged);

    Outcome r = sngdump(dir, {good});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("song file " + good + ": 3734 bytes\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("    s0 t0 m0    0  note C4 (60) velocity 100 length 96\n"), std::string::npos) << r.out;
    EXPECT_TRUE(endswith(r.out, "\nvalid\n")) << r.out;
    EXPECT_EQ(r.err, "");

    // An invalid file: what could be decoded, then the problems; status 1.
    r = sngdump(dir, {bad});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("song 0: name \"TOOL\""), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    s0 t0 m0    0  unknown 0x00 0x00 0x60 0x78\n"), std::string::npos) << r.out;
    EXPECT_TRUE(endswith(r.out, "problem at 0x000E8B: track 0, measure 0: event 0x00 0x00 0x60 0x78: kind code 0x00 is no event kind\n"
                                "invalid: 1 problem\n"))
        << r.out;

    for (const auto& [file, status] : {std::pair{good, 0}, std::pair{bad, 1}}) {
        r = sngdump(dir, {"--json", file});
        EXPECT_EQ(r.status, status) << file;
        Json j;
        ASSERT_TRUE(JsonParser(r.out).parse(j)) << r.out;
        EXPECT_EQ(j["file"].s, file);
        EXPECT_EQ(j["valid"].b, status == 0);
    }
}

TEST(SngdumpTool, UsageAndUnreadableFiles)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    testsupport::TempDir dir;
    std::string good = dir.write("good.sng", validsong());
    std::string dashed = dir.write("-x.sng", validsong());
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err; // the whole of standard error
    } cases[] = {
        {{}, 2, usage},
        {{"--json"}, 2, usage},
        {{good, good}, 2, std::string("sngdump: one song file at a time\n") + usage},
        {{"--yaml", good}, 2, std::string("sngdump: unknown option --yaml\n") + usage},
        {{dir.file("missing.sng")}, 2, "error: cannot read " + dir.file("missing.sng") + ": No such file or directory\n"},
        {{dir.path().string()}, 2, "error: cannot read " + dir.path().string() + ": Is a directory\n"},
        {{"--", dashed}, 0, ""},
        {{good, "--json"}, 0, ""},
    };
    for (const Case& c : cases) {
        Outcome r = sngdump(dir, c.args);
        EXPECT_EQ(r.status, c.status) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(r.err, c.err);
        if (c.status == 2) {
            EXPECT_EQ(r.out, "");
        }
    }
    Outcome help = sngdump(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind(std::string("sngdump: shows what a KORG i3 song file holds and checks it\n") + usage, 0), 0u)
        << help.out;
    EXPECT_NE(help.out.find("\n      --json "), std::string::npos) << help.out;
    Outcome version = sngdump(dir, {"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, cmdline::versiontext("sngdump"));
    EXPECT_EQ(version.err, "");
}

#ifndef _WIN32
TEST(SngdumpTool, AFileThatNeverEnds)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    // Reading stops past the largest possible song file.
    testsupport::TempDir dir;
    Outcome r = sngdump(dir, {"/dev/zero"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("song file /dev/zero: 977831 bytes\n"), std::string::npos);
    EXPECT_NE(r.out.find("file goes on past offset 0x0EEBA6, the farthest that 16-bit addresses reach"), std::string::npos);
}
#endif

// "-" reads the song file from standard input (a pipe), byte for byte.
TEST(SngdumpTool, StandardInput)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    testsupport::TempDir dir;
    const Bytes song = validsong();
    const std::string file = dir.write("good.sng", song);
    testsupport::Run how(SNGDUMP_EXE, {"-"}, dir.path().u8string());
    how.input = std::string(song.begin(), song.end());
    Outcome fromstdin = testsupport::run(how);
    Outcome fromfile = sngdump(dir, {"good.sng"});
    EXPECT_EQ(fromstdin.status, 0) << fromstdin.err;
    EXPECT_EQ(fromstdin.err, "");
    EXPECT_EQ(fromstdin.out.rfind("song file -: 3734 bytes\n", 0), 0u) << fromstdin.out;
    EXPECT_EQ(fromstdin.out.substr(fromstdin.out.find('\n')), fromfile.out.substr(fromfile.out.find('\n')));

    how.args = {"--json", "--", "-"};
    Outcome json = testsupport::run(how);
    EXPECT_EQ(json.status, 0);
    Json j;
    ASSERT_TRUE(JsonParser(json.out).parse(j)) << json.out;
    EXPECT_EQ(j["file"].s, "-");
}

// Every string of the JSON holds the characters of what it names: a file
// name in UTF-8 stays UTF-8 (it was written byte by byte as \u00C3\u00BC),
// a song name in Latin-1 reads as its Latin-1 characters.
TEST(SngdumpTool, JsonStringsHoldTheNamesCharacters)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        std::string file;     // UTF-8
        std::string songname; // bytes as stored
        std::string name;     // the JSON's song0.name, decoded
    } cases[] = {
        {"Latin-1 range", u8"Für Elise.sng", "F\xC3\xBCr Elise", u8"Für Elise"},
        {"CJK, quotes and a backslash", u8"夜曲 \"a\\b\".sng", "CAF\xE9 \"1\"", u8"CAFé \"1\""},
        {"outside the BMP", u8"🎹.sng", "\x01\x7F", "\x01\x7F"},
    };
    for (const Case& c : cases) {
#ifdef _WIN32
        if (c.file.find('"') != std::string::npos)
            continue; // not a valid file name on Windows
#endif
        const Bytes song = SongFile().name(c.songname).bytes();
        {
            platform::FilePtr f = platform::openfile(dir.utf8file(c.file).c_str(), "wb");
            ASSERT_TRUE(f) << c.what;
            ASSERT_EQ(std::fwrite(song.data(), 1, song.size(), f.get()), song.size());
        }
        Outcome r = sngdump(dir, {"--json", c.file});
        EXPECT_EQ(r.status, 0) << c.what;
        Json j;
        ASSERT_TRUE(JsonParser(r.out).parse(j)) << c.what << "\n" << r.out;
        EXPECT_EQ(j["file"].s, c.file) << c.what;
        EXPECT_EQ(j["song0"]["name"].s, c.name) << c.what;
    }
}
