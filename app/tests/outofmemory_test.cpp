// Every allocation of a few small conversions made to fail in turn, in the
// real program: malloc, calloc and realloc too, and so whatever the C and
// C++ libraries allocate for it, through the injector that the test suite
// builds (testsupport/allocfail, loaded with LD_PRELOAD into a tunepack
// linked with the shared C library). Each run ends as a
// conversion must: the same song file as without the failure, or "error:
// out of memory" and exit status 1 with the old song file untouched; never
// a crash, and never a temporary file left beside the target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/process.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"

namespace {

using testsupport::Bytes;
using testsupport::TempDir;

#ifdef ALLOCFAIL_LIBRARY

Bytes song(int channels, int notes, int step)
{
    testsupport::Smf smf(1, 96);
    smf.track(testsupport::Track().trackname(0, "Small").tempo(0, 500000).end());
    for (int c = 0; c < channels; ++c) {
        testsupport::Track t;
        t.program(0, c, 10 + c).control(0, c, 7, 100);
        for (int i = 0; i < notes; ++i)
            t.noteon(i ? step : 0, c, 50 + c + i % 12, 90).noteoff(step, c, 50 + c + i % 12);
        smf.track(t.end());
    }
    return smf.bytes();
}

struct Form {
    const char* name;
    std::vector<std::string> args; // in the test's folder
    const char* target;            // the song file; "-": standard output
    // Memory that runs out once the song file is written (for the report)
    // leaves that complete song file.
    bool writtenfirst = false;
    const char* input = nullptr; // a file of the folder given on standard input
};

const std::string oldsong = "the old song file";

std::string text(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// One run with the injector: the N-th allocation fails (and, `persist`,
// every later one), or none with N = 0.
testsupport::Ran injected(const TempDir& dir, const Form& form, unsigned long n, bool persist,
                          const std::string& countfile = "")
{
    TempDir swapdir;
    testsupport::Run run(TUNEPACK_SHARED_EXE, form.args, dir.path().string(),
                         {{"TMPDIR", swapdir.path().string()},
                          {"LD_PRELOAD", ALLOCFAIL_LIBRARY},
                          {"ALLOCFAIL_AT", std::to_string(n)},
                          {"ALLOCFAIL_PERSIST", persist ? "1" : "0"},
                          {"ALLOCFAIL_COUNT", countfile}});
    run.outputpipe = true;
    if (form.input)
        run.input = text(TempDir::read(dir.file(form.input)));
    return testsupport::run(run);
}


// Standard error without the lines that a run without failure printed as
// well (the line naming an input, "song 1: b.mid", and warnings said before
// memory ran out).
std::string besides(const std::string& err, const std::string& clean)
{
    std::string kept;
    for (std::size_t at = 0; at < err.size();) {
        std::size_t end = err.find('\n', at);
        end = end == std::string::npos ? err.size() : end + 1;
        const std::string line = err.substr(at, end - at);
        if (line.rfind("song ", 0) != 0 && clean.find(line) == std::string::npos)
            kept += line;
        at = end;
    }
    return kept;
}

TEST(OutOfMemory, EveryAllocationOfEachFormFailsCleanly)
{
    TempDir dir;
    dir.write("a.mid", song(3, 40, 48));
    dir.write("b.mid", song(2, 20, 96));
    // Longer than the 256 measures of a song: continued in the next song.
    dir.write("long.mid", song(1, 300, 384));
    const std::vector<Form> forms = {
        {"two files", {"-q", "a.mid", "out.sng"}, "out.sng"},
        {"a set", {"-q", "-o", "out.sng", "a.mid", "b.mid"}, "out.sng"},
        {"continued", {"-q", "--continue", "long.mid", "out.sng"}, "out.sng"},
        {"standard output", {"-q", "b.mid", "-"}, "-"},
        {"a report", {"-q", "--report", "a.mid", "out.sng"}, "out.sng", true},
        {"standard input", {"-q", "-", "out.sng"}, "out.sng", false, "b.mid"},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        const bool tostdout = std::string(form.target) == "-";
        const std::string target = dir.file(form.target);
        const std::string countfile = dir.file("count");
        const testsupport::Ran clean = injected(dir, form, 0, false, countfile);
        ASSERT_EQ(clean.status, 0) << clean.err;
        const std::string song = tostdout ? clean.out : text(TempDir::read(target));
        const std::string counted = text(TempDir::read(countfile));
        ASSERT_FALSE(counted.empty()) << "the injector was not loaded";
        const unsigned long count = std::stoul(counted);
        ASSERT_GT(count, 10u);
        for (bool persist : {false, true}) {
            for (unsigned long n = 1; n <= count + 2; ++n) {
                if (!tostdout)
                    dir.write(form.target, oldsong);
                const testsupport::Ran ran = injected(dir, form, n, persist);
                const std::string where = "allocation " + std::to_string(n) + (persist ? " on" : "");
                const std::string written = tostdout ? ran.out : text(TempDir::read(target));
                if (ran.status == 0) {
                    EXPECT_TRUE(written == song) << where << ": not the song file of a run without failure";
                    EXPECT_EQ(ran.err, clean.err) << where;
                } else {
                    EXPECT_EQ(ran.status, 1) << where << ", signal " << ran.signal << "\n" << ran.err;
                    EXPECT_EQ(besides(ran.err, clean.err), "error: out of memory\n") << where;
                    EXPECT_TRUE(written == (tostdout ? "" : oldsong) || (form.writtenfirst && written == song))
                        << where << ": " << written.size() << " bytes written";
                }
                for (const std::string& name : dir.names())
                    ASSERT_NE(name.rfind(".tunepack-", 0), 0u) << where << ": " << name << " left";
                if (::testing::Test::HasFailure())
                    return;
            }
        }
    }
}

#else

TEST(OutOfMemory, EveryAllocationOfEachFormFailsCleanly)
{
    GTEST_SKIP() << "the allocation-failure injector is built for Linux (glibc) without the sanitizers only";
}

#endif

} // namespace
