// Names that others chose (files, options) reach a person with their
// control characters escaped, as \u001B, in every kind of message: an
// ESC in a file name must not colour, move or retitle the user's terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/process.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"

namespace {

using testsupport::TempDir;

#ifndef _WIN32

// Each case puts the raw sequence into a name or an option value, runs one program and looks for
// the escaped form in what it printed.
TEST(ShownNames, ControlCharactersInNamesAreEscapedInEveryMessage)
{
    TempDir dir;
    // ESC ] 0 ; ... BEL sets a terminal's title and ESC [ 2 J clears its screen. A C++ hex escape
    // runs on over hex digits, so \x1B must be followed by a character such as ] or [ that is not
    // one.
    const std::string esc = "\x1B]0;owned\a\x1B[2J";
    const std::string shown = "\\u001B]0;owned\\u0007\\u001B[2J";
    testsupport::Smf smf(1, 96);
    smf.track(testsupport::Track().trackname(0, "Names").tempo(0, 500000).end());
    smf.track(testsupport::Track().noteon(0, 0, 60, 100).noteoff(96, 0, 60).end());
    dir.write(esc + ".mid", smf.bytes());
    // Cut short: an error that the line naming the input comes before.
    testsupport::Bytes cut = smf.bytes();
    // The last track now ends before its data does, so the conversion fails. Under -q a good set
    // prints no "song N:" line; this failure is what brings it out.
    cut.resize(cut.size() - 6);
    dir.write(esc + "cut.mid", cut);
    // Fatal on failure, because the sngdump listing and the last sng2mid case need a copy of
    // ok.sng.
    ASSERT_EQ(testsupport::run({TUNEPACK_EXE, {"-q", esc + ".mid", "ok.sng"}, dir.path().string()}).status, 0);
    dir.write(esc + ".sng", TempDir::read(dir.file("ok.sng")));

    struct Case {
        const char* what;
        const char* program;
        std::vector<std::string> args;
        // Matched as a substring, so an entry may stop before the system's error text or the rest
        // of a listing.
        std::string expected; // on standard output or standard error
    };
    const std::vector<Case> cases = {
        {"error line", TUNEPACK_EXE, {"-q", "no" + esc + ".mid", "out.sng"},
         "error: cannot open no" + shown + ".mid: No such file or directory\n"},
        {"the line naming an input", TUNEPACK_EXE, {"-q", "-o", "set.sng", esc + ".mid", esc + "cut.mid"},
         "song 1: " + shown + "cut.mid\n"},
        {"text report", TUNEPACK_EXE, {"-q", "--report", esc + ".mid", "out.sng"}, "input: " + shown + ".mid\n"},
        {"option parser", TUNEPACK_EXE, {"--" + esc}, "tunepack: unknown option --" + shown + "\n"},
        {"option value", TUNEPACK_EXE, {"--report=" + esc, "a.mid", "b.sng"},
         "tunepack: option --report takes json or no value, not " + shown + "\n"},
        {"sngdump listing", SNGDUMP_EXE, {esc + ".sng"}, "song file " + shown + ".sng: "},
        {"sngdump error", SNGDUMP_EXE, {"no" + esc + ".sng"}, "error: cannot read no" + shown + ".sng: "},
        {"sngdump option", SNGDUMP_EXE, {"--song", esc, "x.sng"}, "sngdump: option --song takes a song number 0 to 9, not " + shown},
        {"sng2mid error", SNG2MID_EXE, {"no" + esc + ".sng", "out.mid"}, "no" + shown + ".sng"},
        {"sng2mid written", SNG2MID_EXE, {esc + ".sng", "/nowhere/" + esc + ".mid"}, "/nowhere/" + shown + ".mid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testsupport::Ran ran = testsupport::run({c.program, c.args, dir.path().string()});
        const std::string all = ran.out + ran.err;
        EXPECT_NE(all.find(c.expected), std::string::npos) << all;
        // Finding the escaped form is not enough: the same name could also be printed raw
        // elsewhere in the output.
        EXPECT_EQ(all.find('\x1B'), std::string::npos) << all;
    }
}

#else

// Same test name as on POSIX, so Windows reports it as skipped instead of lacking it.
TEST(ShownNames, ControlCharactersInNamesAreEscapedInEveryMessage)
{
    GTEST_SKIP() << "Windows file names cannot hold control characters";
}

#endif

} // namespace
