// The programs and their standard streams as a careless or hostile start
// leaves them: closed (a program started with 0<&-, 1>&- or 2>&-), or
// full (/dev/full). A closed descriptor is never taken for a file the
// program opens, so nothing lands in the song; output that cannot reach
// standard output is an error and changes the exit status.
//
// Closing descriptors and /dev/full are POSIX; skipped on Windows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/process.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"

namespace {

using testsupport::Bytes;
using testsupport::TempDir;

#ifndef _WIN32

// A format 1 file: name and tempo in the first track, one note per measure in the second.
Bytes song(int measures)
{
    testsupport::Smf smf(1, 96);
    smf.track(testsupport::Track().trackname(0, "Streams").tempo(0, 500000).end());
    testsupport::Track t;
    t.program(0, 0, 20);
    // Each note sounds for 192 units and the next starts 192 later, so starts are 384 apart, a 4/4
    // measure at 96 per beat. Only the first note has no wait before it: i = 0 starts at 0, i = 1
    // at 192 + 192 = 384. Keys run from 60 to 71 and repeat.
    for (int i = 0; i < measures; ++i)
        t.noteon(i ? 192 : 0, 0, 60 + i % 12, 100).noteoff(192, 0, 60 + i % 12);
    smf.track(t.end());
    return smf.bytes();
}

std::string text(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// The program's name and its arguments, for the messages of a failure.
std::string commandline(const std::string& program, const std::vector<std::string>& args)
{
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    std::string line = program.substr(program.find_last_of('/') + 1);
    for (const std::string& a : args)
        line += " " + a;
    return line;
}

// A fresh folder with the MIDI inputs and the files made from them while no stream is closed or
// full; the cases compare their own output with these byte for byte.
struct Folder {
    TempDir dir;
    std::string reference; // ref.sng as tunepack writes it with every stream open
    std::string referencemidi;
    Folder()
    {
        dir.write("a.mid", song(8));
        // 300 measures are more than the 256 bars one song stores, so --continue has to spread
        // them over a second slot.
        dir.write("long.mid", song(300));
        testsupport::Ran made = testsupport::run({TUNEPACK_EXE, {"-q", "a.mid", "ref.sng"}, dir.path().string()});
        EXPECT_EQ(made.status, 0) << made.err;
        testsupport::run({TUNEPACK_EXE, {"-q", "--continue", "-o", "refset.sng", "long.mid"}, dir.path().string()});
        testsupport::run({SNG2MID_EXE, {"ref.sng", "ref.mid"}, dir.path().string()});
        reference = text(TempDir::read(dir.file("ref.sng")));
        referencemidi = text(TempDir::read(dir.file("ref.mid")));
    }
};

// POSIX open returns the lowest free number. With descriptor 1 closed, a song file opened first
// could become descriptor 1 and collect whatever is printed to standard output. Comparing the
// written file with its reference shows such a mix, as does a wrong status or message.
TEST(StandardStreams, ClosedDescriptorsAreNeverTakenForFiles)
{
    Folder f;
    const std::string badstdout = "error: cannot write standard output: Bad file descriptor\n";
    struct Case {
        const char* program;
        std::vector<std::string> args;
        // 0 is standard input, 1 standard output, 2 standard error.
        int closed;
        int status;
        // "*" is for the tunepack runs without -q, whose progress lines are not compared here.
        std::string err;        // exactly; "*": anything
        const char* written;    // a file that must equal its reference, or null
        const char* reference;
    };
    // A closed stream matters only where the program needs it: converting file to file still gives
    // status 0, while "-" or a report on the closed stream fails. When the report fails the status
    // is 1, yet the song file must still be complete, so that case checks both.
    const std::vector<Case> cases = {
        {TUNEPACK_EXE, {"a.mid", "out.sng"}, 2, 0, "", "out.sng", "ref.sng"},
        {TUNEPACK_EXE, {"a.mid", "out.sng"}, 1, 0, "*", "out.sng", "ref.sng"},
        {TUNEPACK_EXE, {"a.mid", "out.sng"}, 0, 0, "*", "out.sng", "ref.sng"},
        {TUNEPACK_EXE, {"--continue", "-o", "out.sng", "long.mid"}, 2, 0, "", "out.sng", "refset.sng"},
        {TUNEPACK_EXE, {"-q", "a.mid", "-"}, 1, 1, badstdout, nullptr, nullptr},
        {TUNEPACK_EXE, {"-q", "--report", "a.mid", "out.sng"}, 1, 1, badstdout, "out.sng", "ref.sng"},
        {TUNEPACK_EXE, {"-q", "-", "out.sng"}, 0, 1, "error: cannot open -: Bad file descriptor\n", nullptr, nullptr},
        {SNGDUMP_EXE, {"ref.sng"}, 1, 2, badstdout, nullptr, nullptr},
        {SNGDUMP_EXE, {"-o", "out.txt", "ref.sng"}, 2, 0, "", nullptr, nullptr},
        {SNGDUMP_EXE, {"-"}, 0, 2, "error: cannot read -: Bad file descriptor\n", nullptr, nullptr},
        {SNG2MID_EXE, {"ref.sng", "out.mid"}, 0, 0, "", "out.mid", "ref.mid"},
        {SNG2MID_EXE, {"ref.sng", "out.mid"}, 1, 0, "", "out.mid", "ref.mid"},
        {SNG2MID_EXE, {"ref.sng", "out.mid"}, 2, 0, "", "out.mid", "ref.mid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(commandline(c.program, c.args) + ", descriptor " + std::to_string(c.closed) + " closed");
        // The cases share one folder. Without this, a file left by an earlier case could pass for
        // the output of a run that wrote nothing. A file that is not there yet is no problem, as
        // the result is ignored.
        std::remove(f.dir.file("out.sng").c_str());
        std::remove(f.dir.file("out.mid").c_str());
        testsupport::Run run(c.program, c.args, f.dir.path().string());
        run.closed = {c.closed};
        const testsupport::Ran ran = testsupport::run(run);
        EXPECT_EQ(ran.status, c.status) << ran.err;
        if (c.err != "*") {
            // With descriptor 2 closed there is nothing to capture, whatever the case lists.
            EXPECT_EQ(ran.err, c.closed == 2 ? "" : c.err);
        }
        if (c.written) {
            const std::string reference = std::string(c.reference) == "ref.mid" ? f.referencemidi
                                                                                 : text(TempDir::read(f.dir.file(c.reference)));
            // Compared inside EXPECT_TRUE, so a failure prints the file's name and not two binary
            // files.
            EXPECT_TRUE(text(TempDir::read(f.dir.file(c.written))) == reference) << c.written << " differs";
        }
    }
}

// Writes to /dev/full fail with ENOSPC. Short text such as --help can sit in a stdio buffer and
// fail only when flushed, so it is tested beside the longer outputs.
TEST(StandardStreams, OutputThatDoesNotReachStandardOutputIsAnError)
{
    Folder f;
    const std::string full = "error: cannot write standard output: No space left on device\n";
    struct Case {
        const char* program;
        std::vector<std::string> args;
        int status;
    };
    // The status is the program's own error status, 2 for sngdump and 1 for the others, even for
    // --help, which otherwise ends with 0 in tunepack. The tunepack conversions take -q because
    // standard error is compared whole and progress lines would spoil the match.
    const std::vector<Case> cases = {
        {SNGDUMP_EXE, {"ref.sng"}, 2},
        {SNGDUMP_EXE, {"--json", "ref.sng"}, 2},
        {SNGDUMP_EXE, {"--svg", "ref.sng"}, 2},
        {SNGDUMP_EXE, {"--help"}, 2},
        {TUNEPACK_EXE, {"-q", "--report", "a.mid", "out.sng"}, 1},
        {TUNEPACK_EXE, {"-q", "--report=json", "a.mid", "out.sng"}, 1},
        {TUNEPACK_EXE, {"-q", "a.mid", "-"}, 1},
        {TUNEPACK_EXE, {"--help"}, 1},
        {SNG2MID_EXE, {"--help"}, 1},
        {SNG2MID_EXE, {"ref.sng", "-"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(commandline(c.program, c.args) + " >/dev/full");
        testsupport::Run run(c.program, c.args, f.dir.path().string());
        run.outputpath = "/dev/full";
        const testsupport::Ran ran = testsupport::run(run);
        EXPECT_EQ(ran.status, c.status);
        // An exact match also shows that the failure is reported once and not again for each
        // failed write.
        EXPECT_EQ(ran.err, full);
    }
}

#else

// Keeps the POSIX test's name, so that the list of tests is the same on Windows.
TEST(StandardStreams, ClosedDescriptorsAreNeverTakenForFiles)
{
    GTEST_SKIP() << "closed descriptors are a POSIX start";
}

TEST(StandardStreams, OutputThatDoesNotReachStandardOutputIsAnError)
{
    GTEST_SKIP() << "/dev/full is a POSIX device";
}

#endif

} // namespace
