// A ReplacingFile interrupted by a signal: the temporary file goes, the
// target stays, and the program still ends by the signal. POSIX only.
#include "platform/replacefile.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/tempdir.h"
#include "testsupport/wasmskip.h"

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

using testsupport::TempDir;

#ifndef _WIN32

std::string contents(const std::string& path)
{
    auto bytes = TempDir::read(path);
    return std::string(bytes.begin(), bytes.end());
}

// Runs `body` in a child process and returns waitpid's status; the body's
// return value is the child's exit status.
template <class Body>
int inchild(Body body)
{
    pid_t child = fork();
    if (child == 0)
        _exit(body());
    int raw = -1;
    waitpid(child, &raw, 0);
    return raw;
}

// In the child: writes the target through a ReplacingFile and raises
// `signal` halfway; 0 when it lived on and committed, 1 for a failure.
int writeandraise(const std::string& target, int signal)
{
    platform::ReplacingFile out;
    if (!out.open(target.c_str()) || std::fputs("half", out.stream()) < 0 || std::fflush(out.stream()) != 0)
        return 1;
    raise(signal);
    if (std::fputs(" and the rest", out.stream()) < 0 || !out.commit())
        return 1;
    return 0;
}

#endif

TEST(Interrupt, SignalWhileWritingRemovesTheTemporaryFile)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
#ifdef _WIN32
    GTEST_SKIP() << "SIGINT, SIGTERM and SIGHUP are POSIX signals";
#else
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        TempDir dir;
        const std::string target = dir.write("song.sng", std::string("old"));
        int raw = inchild([&] {
            for (int s : {SIGINT, SIGTERM, SIGHUP})
                ::signal(s, SIG_DFL);
            return writeandraise(target, signal);
        });
        EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == signal) << strsignal(signal) << ": status " << raw;
        EXPECT_EQ(dir.names(), std::set<std::string>{"song.sng"}) << strsignal(signal);
        EXPECT_EQ(contents(target), "old") << strsignal(signal);
    }
#endif
}

TEST(Interrupt, SignalsKeepWhatTheyDidBeforeAndAfter)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
#ifdef _WIN32
    GTEST_SKIP() << "SIGINT, SIGTERM and SIGHUP are POSIX signals";
#else
    struct Case {
        const char* what;
        bool ignored; // SIGINT ignored before the file is opened (nohup, a background job)
        bool after;   // raised again after the commit
        bool dies;
    } cases[] = {
        {"an ignored signal stays ignored", true, false, false},
        {"after the commit the signal does what it did before", false, true, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string target = dir.write("song.sng", std::string("old"));
        int raw = inchild([&] {
            ::signal(SIGINT, c.ignored ? SIG_IGN : SIG_DFL);
            if (c.after) {
                platform::ReplacingFile out;
                if (!out.open(target.c_str()) || std::fputs("new", out.stream()) < 0 || !out.commit())
                    return 1;
                raise(SIGINT);
                return 0;
            }
            return writeandraise(target, SIGINT);
        });
        if (c.dies) {
            EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGINT) << c.what << ": status " << raw;
            EXPECT_EQ(contents(target), "new") << c.what;
        } else {
            EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << c.what << ": status " << raw;
            EXPECT_EQ(contents(target), "half and the rest") << c.what;
        }
        EXPECT_EQ(dir.names(), std::set<std::string>{"song.sng"}) << c.what;
    }
#endif
}

} // namespace
