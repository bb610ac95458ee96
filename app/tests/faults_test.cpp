// Faults of the machine rather than of the MIDI file, tried on the real
// program: a file-size limit, a limit on memory, a signal while the song
// file is written and a MIDI file that changes while it is read. Each ends
// as a conversion must: the complete song, or an error, exit status 1 (or
// death by the signal) and the old song file untouched, with no temporary
// file left beside it.
//
// These need POSIX processes (resource limits, signals, pipes) and are
// skipped on Windows.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "testsupport/process.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#endif

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::TempDir;

#ifndef _WIN32

// Many notes on three channels: a song file of about 20 KB whose channel
// tracks go to the swap file.
Bytes busysong(int key = 60)
{
    testsupport::Track conductor;
    conductor.trackname(0, "Busy").tempo(0, 500000).end();
    testsupport::Smf smf(1, 96);
    smf.track(conductor);
    for (int channel = 0; channel < 3; ++channel) {
        testsupport::Track t;
        for (int i = 0; i < 600; ++i)
            t.noteon(0, channel, key + channel + i % 12, 100).noteoff(48, channel, key + channel + i % 12);
        smf.track(t.end());
    }
    return smf.bytes();
}

#ifndef __SANITIZE_ADDRESS__ // the memory limit is not tried under AddressSanitizer
// Notes on all 16 channels and one held from the start to the end: a
// conversion that needs a few MiB of memory.
Bytes heldnotesong()
{
    testsupport::Track conductor;
    conductor.trackname(0, "Held").tempo(0, 500000).end();
    testsupport::Smf smf(1, 96);
    smf.track(conductor);
    for (int channel = 0; channel < 16; ++channel) {
        testsupport::Track t;
        if (channel == 0)
            t.noteon(0, channel, 30, 100);
        for (int i = 0; i < 500; ++i)
            t.noteon(0, channel, 40 + channel + i % 24, 100).noteoff(24, channel, 40 + channel + i % 24);
        if (channel == 0)
            t.noteoff(0, channel, 30);
        smf.track(t.end());
    }
    return smf.bytes();
}
#endif

// A song file that is already there and must survive a failed conversion.
const std::string oldsong = "the old song file";

std::set<std::string> listing(const TempDir& dir)
{
    return dir.names();
}

bool leftovers(const TempDir& dir)
{
    for (const std::string& name : listing(dir))
        if (name.rfind(".tunepack-", 0) == 0)
            return true;
    return false;
}

std::string contents(const std::string& path)
{
    Bytes b = TempDir::read(path);
    return std::string(b.begin(), b.end());
}

// A run of the program in `dir`, with its swap file in a directory of its
// own and the limits given (setrlimit in its process).
testsupport::Ran runtunepack(const TempDir& dir, const std::vector<std::string>& args,
                             std::vector<std::pair<decltype(RLIMIT_FSIZE), long long>> limits = {},
                             bool outputpipe = false)
{
    TempDir swapdir;
    testsupport::Run run(TUNEPACK_EXE, args, dir.path().string(), {{"TMPDIR", swapdir.path().string()}});
    run.limits = std::move(limits);
    run.outputpipe = outputpipe;
    return testsupport::run(run);
}

// The program in a child process of its own, standard error on `errfd`,
// the caught signals at their defaults (a test runner may ignore some).
// Returns the child's id, or -1.
pid_t start(const std::vector<std::string>& arguments, const std::string& workdir, const std::string& outfile,
            int errfd, const std::string& tmpdir)
{
    std::vector<std::string> args{TUNEPACK_EXE};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    std::string tmpvar = "TMPDIR=" + tmpdir;
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("TMPDIR=", 0) != 0)
            envp.push_back(*e);
    envp.push_back(&tmpvar[0]);
    envp.push_back(nullptr);

    pid_t child = fork();
    if (child == 0) {
        // Only calls that are safe between fork() and exec().
        int in = open("/dev/null", O_RDONLY);
        int out = open(outfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(errfd, 2) < 0)
            _exit(126);
        if (chdir(workdir.c_str()) != 0)
            _exit(126);
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ})
            signal(s, SIG_DFL);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return child;
}

// A run held at a known point: the program is stopped right before it
// prints the line that starts with `marker` on standard error, so that the
// test can act there (change the MIDI file, send a signal), and then goes on.
//
// Standard error is a pipe of one page that the test fills beforehand so
// that exactly the bytes printed before the marker still fit (a dry run
// tells how many they are): the write of the marker line then blocks until
// the test reads. Linux only: it sizes the pipe with F_SETPIPE_SZ and sees
// the program wait through /proc.
class HeldRun {
public:
    HeldRun(const TempDir& dir, const std::vector<std::string>& args, std::size_t printedbefore)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        readend_ = fds[0];
        int size = fcntl(fds[1], F_SETPIPE_SZ, 4096);
        if (size < 0 || static_cast<std::size_t>(size) <= printedbefore) {
            close(fds[1]);
            return;
        }
        filler_ = static_cast<std::size_t>(size) - printedbefore;
        std::string fill(filler_, '.');
        if (write(fds[1], fill.data(), fill.size()) != static_cast<ssize_t>(fill.size())) {
            close(fds[1]);
            return;
        }
        fcntl(readend_, F_SETFD, FD_CLOEXEC);
        child_ = start(args, dir.path().string(), outputs_.file("stdout"), fds[1], outputs_.path().string());
        close(fds[1]);
        full_ = static_cast<std::size_t>(size);
    }
    ~HeldRun()
    {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            finish();
        }
        if (readend_ >= 0)
            close(readend_);
    }
    HeldRun(const HeldRun&) = delete;
    HeldRun& operator=(const HeldRun&) = delete;

    pid_t pid() const { return child_; }

    // Waits until the program hangs on the marker line: the pipe is full and
    // the process sleeps (it does not sleep for anything else). False after
    // 20 seconds.
    bool held()
    {
        if (child_ <= 0)
            return false;
        int steady = 0;
        for (int i = 0; i < 4000 && steady < 5; ++i) {
            int queued = 0;
            const bool full = ioctl(readend_, FIONREAD, &queued) == 0 && static_cast<std::size_t>(queued) == full_;
            steady = full && sleeping() ? steady + 1 : 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return steady >= 5;
    }

    // Lets the program go on to its end.
    testsupport::Ran finish()
    {
        testsupport::Ran ended;
        std::string all;
        char buf[4096];
        ssize_t n;
        while (readend_ >= 0 && (n = read(readend_, buf, sizeof buf)) > 0)
            all.append(buf, static_cast<std::size_t>(n));
        int raw = 0;
        if (child_ > 0 && waitpid(child_, &raw, 0) == child_) {
            if (WIFEXITED(raw))
                ended.status = WEXITSTATUS(raw);
            else if (WIFSIGNALED(raw))
                ended.signal = WTERMSIG(raw);
        }
        child_ = -1;
        ended.err = all.size() >= filler_ ? all.substr(filler_) : std::string();
        return ended;
    }

private:
    bool sleeping() const
    {
        std::ifstream stat("/proc/" + std::to_string(child_) + "/stat");
        std::string line;
        std::getline(stat, line);
        std::size_t close = line.rfind(')');
        return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'S';
    }

    TempDir outputs_;
    int readend_ = -1;
    pid_t child_ = -1;
    std::size_t filler_ = 0;
    std::size_t full_ = 0;
};

bool haveproc()
{
    return fs::exists("/proc/self/stat");
}

// How many bytes a run prints on standard error before the line starting
// with `marker`; npos when it prints no such line.
std::size_t printedbefore(const std::string& err, const std::string& marker)
{
    std::size_t at = err.find(marker);
    while (at != std::string::npos && at > 0 && err[at - 1] != '\r' && err[at - 1] != '\n')
        at = err.find(marker, at + 1);
    return at;
}

#endif

TEST(Faults, FileSizeLimitIsReportedAsFileTooLarge)
{
#ifdef _WIN32
    GTEST_SKIP() << "file-size limits (ulimit -f) are POSIX";
#else
    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool oldfile;
    } cases[] = {
        {"a new song file", {"in.mid", "out.sng"}, false},
        {"an existing song file", {"in.mid", "out.sng"}, true},
        {"a set of two songs", {"-o", "out.sng", "in.mid", "second.mid"}, true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("in.mid", busysong());
        dir.write("second.mid", busysong(50));
        if (c.oldfile)
            dir.write("out.sng", oldsong);
        // 4 KiB, as `ulimit -f 4`: the header fits, the tracks do not; the
        // swap file reaches the limit too, on the way.
        const testsupport::Ran r = runtunepack(dir, c.args, {{RLIMIT_FSIZE, 4096}});
        EXPECT_EQ(r.status, 1) << c.what << ": signal " << r.signal;
        EXPECT_NE(r.err.find("error: cannot write out.sng: File too large\n"), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_EQ(r.err.find("Input/output error"), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_FALSE(leftovers(dir)) << c.what;
        if (c.oldfile)
            EXPECT_EQ(contents(dir.file("out.sng")), oldsong) << c.what;
        else
            EXPECT_FALSE(fs::exists(dir.file("out.sng"))) << c.what;
    }

    // Where the song is not limited, the conversion is as without a limit:
    // a song file within it, and standard output on a pipe (which has no
    // size), where only the swap file meets the limit and the measures stay
    // in memory.
    TempDir dir;
    dir.write("in.mid", busysong());
    const testsupport::Ran free = runtunepack(dir, {"in.mid", "free.sng"});
    ASSERT_EQ(free.status, 0) << free.err;
    const Bytes song = TempDir::read(dir.file("free.sng"));
    const testsupport::Ran limited = runtunepack(dir, {"in.mid", "limited.sng"}, {{RLIMIT_FSIZE, 1 << 20}});
    EXPECT_EQ(limited.status, 0) << limited.err;
    EXPECT_EQ(TempDir::read(dir.file("limited.sng")), song);
    const testsupport::Ran piped = runtunepack(dir, {"in.mid", "-"}, {{RLIMIT_FSIZE, 4096}}, true);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.err, free.err);
    EXPECT_TRUE(piped.out == std::string(song.begin(), song.end())) << piped.out.size() << " bytes";
#endif
}

// A limit on the memory the program may map (ulimit -v), from the least
// with which it starts at all up to one with which the conversion
// succeeds: every run ends in "error: out of memory", exit status 1,
// nothing written and the old song file untouched, or in the song.
TEST(Faults, MemoryLimitEndsInOutOfMemory)
{
#if defined(_WIN32)
    GTEST_SKIP() << "limits on memory (ulimit -v) are POSIX";
#elif defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer maps far more memory than any limit leaves";
#else
    TempDir dir;
    dir.write("in.mid", heldnotesong());
    dir.write("second.mid", busysong(50));
    using Limits = std::vector<std::pair<decltype(RLIMIT_FSIZE), long long>>;

    // Exit status 127: the system could not load the program ("error while
    // loading shared libraries"), it did not run.
    const int notloaded = 127;
    // Below that the loader itself finds no room and ends by SIGSEGV; only
    // the search for the least limit meets such limits.
    const auto didnotstart = [&](const testsupport::Ran& r) { return r.status == notloaded || r.signal == SIGSEGV; };
    // About the least limit with which the program is loaded, to 64 KiB.
    const long long step = 64 << 10;
    long long fails = 1 << 20, starts = 1LL << 32;
    ASSERT_EQ(runtunepack(dir, {}, Limits{{RLIMIT_AS, starts}}).status, 2) << "no start under a limit of 4 GiB";
    ASSERT_TRUE(didnotstart(runtunepack(dir, {}, Limits{{RLIMIT_AS, fails}}))) << "a start under a limit of 1 MiB";
    while (starts - fails > step) {
        const long long mid = (fails + starts) / 2;
        (didnotstart(runtunepack(dir, {}, Limits{{RLIMIT_AS, mid}})) ? fails : starts) = mid;
    }

    struct Case {
        const char* what;
        std::vector<std::string> args;
        bool pipe; // the song goes to standard output, a pipe
    } cases[] = {
        {"a song file", {"-q", "in.mid", "out.sng"}, false},
        {"a set of two songs", {"-q", "-o", "out.sng", "in.mid", "second.mid"}, false},
        {"standard output", {"-q", "in.mid", "-"}, true},
    };
    for (const Case& c : cases) {
        const testsupport::Ran free = runtunepack(dir, c.args, {}, c.pipe);
        ASSERT_EQ(free.status, 0) << c.what << "\n" << free.err;
        const std::string song = c.pipe ? free.out : contents(dir.file("out.sng"));
        int ranout = 0, succeeded = 0;
        for (long long limit = starts; succeeded < 2; limit += step) {
            ASSERT_LT(limit, starts + (256LL << 20)) << c.what << ": no success with 256 MiB more than the start";
            dir.write("out.sng", oldsong);
            const testsupport::Ran r = runtunepack(dir, c.args, Limits{{RLIMIT_AS, limit}}, c.pipe);
            const std::string where = std::string(c.what) + ", limit " + std::to_string(limit >> 10) + " KiB";
            EXPECT_FALSE(leftovers(dir)) << where;
            if (r.status == notloaded)
                continue;
            if (r.status == 0) {
                ++succeeded;
                EXPECT_EQ(r.err, "") << where;
                EXPECT_TRUE((c.pipe ? r.out : contents(dir.file("out.sng"))) == song) << where;
                continue;
            }
            succeeded = 0;
            ++ranout;
            EXPECT_EQ(r.status, 1) << where << ": signal " << r.signal << "\n" << r.err;
            // A set names the song it was at ("song 0: in.mid").
            const std::string report = "error: out of memory\n";
            EXPECT_TRUE(r.err.size() >= report.size() && r.err.compare(r.err.size() - report.size(), report.size(), report) == 0 &&
                        r.err.find("error:") == r.err.size() - report.size() && r.err.find("warning:") == std::string::npos)
                << where << "\n" << r.err;
            EXPECT_EQ(r.out, "") << where;
            EXPECT_EQ(contents(dir.file("out.sng")), oldsong) << where;
            if (HasFailure())
                return; // one limit in full is enough to go on
        }
        EXPECT_GT(ranout, 0) << c.what << ": the conversion never ran out of memory";
    }
#endif
}

// A signal while the songs are read or their tracks made, in one song and in
// a set (a kill during the reading of the second song): the program ends by
// it, the old song file stays and nothing is left beside it.
TEST(Faults, SignalDuringTheRunLeavesNothing)
{
#ifdef _WIN32
    GTEST_SKIP() << "SIGINT, SIGTERM and SIGHUP are POSIX signals";
#else
    if (!haveproc())
        GTEST_SKIP() << "needs /proc to see the program wait";
    struct Target {
        const char* what;
        std::vector<std::string> args;
        const char* marker; // the line the program is held before, with its temporary file written in part
    } targets[] = {
        {"one song, at its third track", {"in.mid", "out.sng"}, "write track 3 "},
        {"a set, with the first song written and the second one read", {"-o", "out.sng", "in.mid", "second.mid"},
         "song 1: "},
    };
    struct Case {
        const char* what;
        int signal;
    } cases[] = {
        {"Ctrl+C", SIGINT},
        {"kill", SIGTERM},
        {"the terminal closed", SIGHUP},
        {"SIGKILL, which cannot be caught", SIGKILL},
    };
    for (const Target& t : targets) {
        TempDir dir;
        dir.write("in.mid", busysong());
        dir.write("second.mid", busysong(50));
        const testsupport::Ran dry = runtunepack(dir, t.args);
        ASSERT_EQ(dry.status, 0) << t.what << "\n" << dry.err;
        const std::size_t before = printedbefore(dry.err, t.marker);
        ASSERT_NE(before, std::string::npos) << t.what << "\n" << dry.err;
        for (const Case& c : cases) {
            const std::string where = std::string(t.what) + ", " + c.what;
            dir.write("out.sng", oldsong);
            HeldRun run(dir, t.args, before);
            ASSERT_TRUE(run.held()) << where << ": the program did not stop there";
            // The temporary file is made only once the song file is complete
            // in memory, and exists only while it is written: while the
            // songs are read and their tracks made, nothing lies beside the
            // target, so that no signal, SIGKILL neither, can leave one.
            // (A signal while it exists removes it: platform's tests.)
            EXPECT_FALSE(leftovers(dir)) << where;
            kill(run.pid(), c.signal);
            const testsupport::Ran r = run.finish();
            EXPECT_EQ(r.signal, c.signal) << where << ": status " << r.status;
            EXPECT_FALSE(leftovers(dir)) << where;
            EXPECT_EQ(contents(dir.file("out.sng")), oldsong) << where;
            EXPECT_EQ(listing(dir), (std::set<std::string>{"in.mid", "out.sng", "second.mid"})) << where;
        }
    }
#endif
}

// The MIDI file changes while the conversion runs: before the first pass
// reads it (after the checks opened it), between the passes, and once every
// pass is done; in a set, while the next song is read. The conversion reads
// the file as it was when it was opened: the song is exactly that of the
// file left alone.
TEST(Faults, InputThatChangesDuringTheRunDoesNotChangeTheSong)
{
#ifdef _WIN32
    GTEST_SKIP() << "holds the program at a known point through a pipe and /proc (Linux)";
#else
    if (!haveproc())
        GTEST_SKIP() << "needs /proc to see the program wait";
    const Bytes original = busysong(60);
    const Bytes other = busysong(40); // the same length, other notes
    const Bytes second = busysong(50);
    ASSERT_EQ(original.size(), other.size());

    struct Change {
        const char* what;
        std::function<void(const TempDir&)> make;
    } changes[] = {
        {"replaced by another file (renamed over it)",
         [&](const TempDir& d) {
             d.write("new.mid", other);
             std::rename(d.file("new.mid").c_str(), d.file("in.mid").c_str());
         }},
        {"removed", [](const TempDir& d) { std::remove(d.file("in.mid").c_str()); }},
        {"cut to nothing", [](const TempDir& d) { truncate(d.file("in.mid").c_str(), 0); }},
        {"cut in half", [&](const TempDir& d) { truncate(d.file("in.mid").c_str(), original.size() / 2); }},
        {"written over in place",
         [&](const TempDir& d) {
             std::fstream f(d.file("in.mid"), std::ios::in | std::ios::out | std::ios::binary);
             f.write(reinterpret_cast<const char*>(other.data()), static_cast<std::streamsize>(other.size()));
         }},
    };
    const std::vector<std::string> single{"in.mid", "out.sng"}, set{"-o", "out.sng", "in.mid", "second.mid"};
    struct Moment {
        const char* what;
        const std::vector<std::string>& args;
        const char* marker; // the line the program is held before
    } moments[] = {
        {"before the first pass", single, "load midi channel 16 "},
        {"between the passes", single, "load midi channel 0 "},
        {"after the last pass", single, "write track 0 "},
        {"in a set, between the passes of its first song", set, "load midi channel 0 "},
        {"in a set, while the second song is read", set, "song 1: "},
    };
    for (const Moment& m : moments) {
        TempDir drydir;
        drydir.write("in.mid", original);
        drydir.write("second.mid", second);
        const testsupport::Ran dry = runtunepack(drydir, m.args);
        ASSERT_EQ(dry.status, 0) << m.what << "\n" << dry.err;
        const Bytes expected = TempDir::read(drydir.file("out.sng"));
        drydir.write("in.mid", other);
        ASSERT_EQ(runtunepack(drydir, m.args).status, 0) << m.what;
        ASSERT_NE(TempDir::read(drydir.file("out.sng")), expected) << m.what; // the change would show
        const std::size_t before = printedbefore(dry.err, m.marker);
        ASSERT_NE(before, std::string::npos) << m.marker << "\n" << dry.err;
        for (const Change& c : changes) {
            const std::string where = std::string(m.what) + ", " + c.what;
            TempDir dir;
            dir.write("in.mid", original);
            dir.write("second.mid", second);
            dir.write("out.sng", oldsong);
            HeldRun run(dir, m.args, before);
            ASSERT_TRUE(run.held()) << where << ": the program did not stop there";
            c.make(dir);
            const testsupport::Ran r = run.finish();
            EXPECT_EQ(r.status, 0) << where << ": signal " << r.signal << "\n" << r.err;
            EXPECT_EQ(r.err, dry.err) << where;
            EXPECT_TRUE(TempDir::read(dir.file("out.sng")) == expected) << where;
            EXPECT_FALSE(leftovers(dir)) << where;
        }
    }
#endif
}

} // namespace
