// The bash completion of the programs: every long option their help shows
// is offered, and file names are offered by what each program reads.
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/process.h"
#include "testsupport/tempdir.h"
#include "testsupport/wasmskip.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Ran;
using testsupport::TempDir;

const char* const bash = "/bin/bash";

// bash completion is for the programs of a POSIX system (on Windows under
// wine, /bin/bash is the host's, which cannot start there).
bool nobash()
{
#ifdef _WIN32
    return true;
#else
    return !fs::exists(bash);
#endif
}

// What the completion offers for the command line `words` (the last one is
// the word being completed), one per line, in `dir`.
std::set<std::string> offered(const TempDir& dir, const std::vector<std::string>& words)
{
    // The words go between single quotes, so bash takes them literally, an empty one included;
    // neither a word nor the script's path may contain a single quote.
    std::string line = "source '" TUNEPACK_COMPLETION "'; COMP_WORDS=(";
    for (const std::string& w : words)
        line += "'" + w + "' ";
    // COMP_CWORD is the index of the last word, so `words` must not be empty: {"tunepack", "-o",
    // ""} gives 2 and calls _tunepack, the function named after the program.
    line += "); COMP_CWORD=" + std::to_string(words.size() - 1) + "; _" + words[0] +
            "; printf '%s\\n' \"${COMPREPLY[@]}\"";
    // Bash starts in `dir`, so relative file names are completed from the files the test put
    // there.
    const Ran r = testsupport::run({bash, {"-c", line}, dir.path().u8string(), {}});
    EXPECT_EQ(r.status, 0) << r.err;
    std::set<std::string> out;
    std::istringstream in(r.out);
    // With COMPREPLY empty, printf still prints one empty line; it is dropped so that no offers
    // give an empty set.
    for (std::string s; std::getline(in, s);)
        if (!s.empty())
            out.insert(s);
    return out;
}

TEST(Completion, EveryLongOptionOfTheHelpIsOffered)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    if (nobash())
        GTEST_SKIP() << "no bash at " << bash << " (or a Windows build)";
    TempDir dir;
    // The name picks the completion function and labels failures; the path beside it is the
    // executable whose help is read.
    for (const auto& [program, exe] : {std::pair<std::string, std::string>{"tunepack", TUNEPACK_EXE},
                                       {"sngdump", SNGDUMP_EXE},
                                       {"sng2mid", SNG2MID_EXE},
                                       {"sngdisk", SNGDISK_EXE}}) {
        const Ran help = testsupport::run({exe, {"--help"}, dir.path().u8string(), {}});
        ASSERT_EQ(help.status, 0) << program;
        const std::set<std::string> offers = offered(dir, {program, "--"});
        // Group 1 wants a line start, blank or comma before the dashes, and group 2 stops at the
        // first character that is no small letter or hyphen, so "--report=json" yields "report".
        const std::regex option("(^|[ ,])--([a-z][a-z-]*)");
        int seen = 0;
        for (std::sregex_iterator at(help.out.begin(), help.out.end(), option), end; at != end; ++at) {
            const std::string name = "--" + (*at)[2].str();
            bool found = false;
            // An option that takes a value may be offered with its "=" already attached.
            for (const std::string& o : offers)
                found = found || o == name || o == name + "=";
            EXPECT_TRUE(found) << program << " " << name;
            ++seen;
        }
        // Without this count, a help text in which the pattern finds nothing would pass unnoticed.
        EXPECT_GT(seen, 2) << program << ": " << help.out;
    }
}

TEST(Completion, FilesByWhatEachProgramReads)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    if (nobash())
        GTEST_SKIP() << "no bash at " << bash << " (or a Windows build)";
    TempDir dir;
    // B.MID checks that the extension matches in upper case too; d.txt is in no expected set, so
    // offering it anywhere fails.
    for (const char* name : {"a.mid", "B.MID", "c.sng", "d.txt", "e.img"})
        dir.write(name, std::string("x"));
    fs::create_directory(dir.path() / "sub");
    struct Case {
        std::vector<std::string> words;
        std::set<std::string> offered;
    } cases[] = {
        {{"tunepack", ""}, {"a.mid", "B.MID", "c.sng", "sub"}},
        {{"tunepack", "-d", ""}, {"sub"}},
        {{"tunepack", "-o", ""}, {"c.sng", "sub"}},
        {{"tunepack", "--report="}, {"--report=json"}},
        {{"sngdump", ""}, {"c.sng", "sub"}},
        {{"sngdump", "--song", ""}, {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {{"sng2mid", ""}, {"c.sng", "sub"}},
        {{"sng2mid", "c.sng", ""}, {"a.mid", "B.MID", "sub"}},
        {{"sngdisk", ""}, {"new", "add", "list", "get", "remove"}},
        {{"sngdisk", "add", ""}, {"e.img", "sub"}},
        {{"sngdisk", "add", "e.img", ""}, {"c.sng", "sub"}},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& w : c.words)
            what += w + " ";
        // Whole sets are compared: an extra offer fails like a missing one, while order and
        // repeats do not matter.
        EXPECT_EQ(offered(dir, c.words), c.offered) << what;
    }
}

} // namespace
