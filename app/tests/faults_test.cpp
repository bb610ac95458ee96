// Faults of the machine rather than of the MIDI file, tried on the real
// program: a file-size limit, a signal while the song file is written and a
// MIDI file that changes while it is read. Each ends as a conversion must:
// the complete song, or an error, exit status 1 (or death by the signal)
// and the old song file untouched, with no temporary file left beside it.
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

// What a run of the program left: how it ended and what it printed.
struct Ended {
    int raw = -1; // waitpid's status
    std::string err;
    bool exited(int status) const { return WIFEXITED(raw) && WEXITSTATUS(raw) == status; }
    bool killedby(int signal) const { return WIFSIGNALED(raw) && WTERMSIG(raw) == signal; }
};

// The program in a child process of its own: standard input /dev/null,
// standard output to a file, the caught signals at their defaults (a test
// runner may ignore some), optionally a file-size limit and standard error
// to a pipe. Returns the child's id, or -1.
pid_t start(const std::vector<std::string>& arguments, const std::string& workdir, const std::string& outfile,
            int errfd, long long filesizelimit, const std::string& tmpdir)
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
        if (filesizelimit >= 0) {
            rlimit limit{static_cast<rlim_t>(filesizelimit), static_cast<rlim_t>(filesizelimit)};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(126);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return child;
}

// A run whose standard error goes to a file.
Ended runtunepack(const TempDir& dir, const std::vector<std::string>& args, long long filesizelimit = -1)
{
    TempDir outputs;
    const std::string errfile = outputs.file("stderr");
    Ended ended;
    int err = open(errfile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0)
        return ended;
    pid_t child = start(args, dir.path().string(), outputs.file("stdout"), err, filesizelimit, outputs.path().string());
    close(err);
    if (child > 0)
        waitpid(child, &ended.raw, 0);
    ended.err = contents(errfile);
    return ended;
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
        child_ = start(args, dir.path().string(), outputs_.file("stdout"), fds[1], -1, outputs_.path().string());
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
    Ended finish()
    {
        Ended ended;
        std::string all;
        char buf[4096];
        ssize_t n;
        while (readend_ >= 0 && (n = read(readend_, buf, sizeof buf)) > 0)
            all.append(buf, static_cast<std::size_t>(n));
        if (child_ > 0)
            waitpid(child_, &ended.raw, 0);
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
        bool oldfile;
    } cases[] = {
        {"a new song file", false},
        {"an existing song file", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        dir.write("in.mid", busysong());
        if (c.oldfile)
            dir.write("out.sng", oldsong);
        // 4 KiB, as `ulimit -f 4`: the header fits, the tracks do not; the
        // swap file reaches the limit too, on the way.
        Ended r = runtunepack(dir, {"in.mid", "out.sng"}, 4096);
        EXPECT_TRUE(r.exited(1)) << c.what << ": status " << r.raw;
        EXPECT_NE(r.err.find("error: cannot write out.sng: File too large\n"), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_EQ(r.err.find("Input/output error"), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_FALSE(leftovers(dir)) << c.what;
        if (c.oldfile)
            EXPECT_EQ(contents(dir.file("out.sng")), oldsong) << c.what;
        else
            EXPECT_FALSE(fs::exists(dir.file("out.sng"))) << c.what;
    }
    // Under a limit the song fits, the conversion is as without one.
    TempDir dir;
    dir.write("in.mid", busysong());
    Ended free = runtunepack(dir, {"in.mid", "free.sng"});
    Ended limited = runtunepack(dir, {"in.mid", "limited.sng"}, 1 << 20);
    EXPECT_TRUE(free.exited(0)) << free.err;
    EXPECT_TRUE(limited.exited(0)) << limited.err;
    EXPECT_EQ(TempDir::read(dir.file("limited.sng")), TempDir::read(dir.file("free.sng")));
#endif
}

TEST(Faults, SignalWhileWritingRemovesTheTemporaryFile)
{
#ifdef _WIN32
    GTEST_SKIP() << "SIGINT, SIGTERM and SIGHUP are POSIX signals";
#else
    if (!haveproc())
        GTEST_SKIP() << "needs /proc to see the program wait";
    TempDir dir;
    dir.write("in.mid", busysong());
    const Ended dry = runtunepack(dir, {"in.mid", "dry.sng"});
    ASSERT_TRUE(dry.exited(0)) << dry.err;
    const std::size_t before = printedbefore(dry.err, "write track 3 ");
    ASSERT_NE(before, std::string::npos) << dry.err;

    struct Case {
        const char* what;
        int signal;
    } cases[] = {
        {"Ctrl+C", SIGINT},
        {"kill", SIGTERM},
        {"the terminal closed", SIGHUP},
    };
    for (const Case& c : cases) {
        dir.write("out.sng", oldsong);
        HeldRun run(dir, {"in.mid", "out.sng"}, before);
        ASSERT_TRUE(run.held()) << c.what << ": the program did not stop at the third track";
        // It stopped while writing the tracks into the temporary file.
        ASSERT_TRUE(leftovers(dir)) << c.what;
        kill(run.pid(), c.signal);
        const Ended r = run.finish();
        EXPECT_TRUE(r.killedby(c.signal)) << c.what << ": status " << r.raw;
        EXPECT_FALSE(leftovers(dir)) << c.what;
        EXPECT_EQ(contents(dir.file("out.sng")), oldsong) << c.what;
        EXPECT_EQ(listing(dir), (std::set<std::string>{"dry.sng", "in.mid", "out.sng"})) << c.what;
    }
#endif
}

// The MIDI file changes while the conversion runs: before the first pass
// reads it (after the checks opened it), between the passes, and once every
// pass is done. The conversion reads the file as it was when it was opened:
// the song is exactly that of the file left alone.
TEST(Faults, InputThatChangesDuringTheRunDoesNotChangeTheSong)
{
#ifdef _WIN32
    GTEST_SKIP() << "holds the program at a known point through a pipe and /proc (Linux)";
#else
    if (!haveproc())
        GTEST_SKIP() << "needs /proc to see the program wait";
    const Bytes original = busysong(60);
    const Bytes other = busysong(40); // the same length, other notes
    ASSERT_EQ(original.size(), other.size());

    TempDir drydir;
    drydir.write("in.mid", original);
    const Ended dry = runtunepack(drydir, {"in.mid", "out.sng"});
    ASSERT_TRUE(dry.exited(0)) << dry.err;
    const Bytes expected = TempDir::read(drydir.file("out.sng"));
    drydir.write("in.mid", other);
    ASSERT_TRUE(runtunepack(drydir, {"in.mid", "other.sng"}).exited(0));
    ASSERT_NE(TempDir::read(drydir.file("other.sng")), expected); // the change would show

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
             std::FILE* f = std::fopen(d.file("in.mid").c_str(), "r+b");
             if (f) {
                 std::fwrite(other.data(), 1, other.size(), f);
                 std::fclose(f);
             }
         }},
    };
    struct Moment {
        const char* what;
        const char* marker; // the line the program is held before
    } moments[] = {
        {"before the first pass", "load midi channel 16 "},
        {"between the passes", "load midi channel 0 "},
        {"after the last pass", "write track 0 "},
    };
    for (const Moment& m : moments) {
        const std::size_t before = printedbefore(dry.err, m.marker);
        ASSERT_NE(before, std::string::npos) << m.marker << "\n" << dry.err;
        for (const Change& c : changes) {
            TempDir dir;
            dir.write("in.mid", original);
            dir.write("out.sng", oldsong);
            HeldRun run(dir, {"in.mid", "out.sng"}, before);
            ASSERT_TRUE(run.held()) << m.what << ", " << c.what << ": the program did not stop there";
            c.make(dir);
            const Ended r = run.finish();
            EXPECT_TRUE(r.exited(0)) << m.what << ", " << c.what << ": status " << r.raw << "\n" << r.err;
            EXPECT_EQ(r.err, dry.err) << m.what << ", " << c.what;
            EXPECT_TRUE(TempDir::read(dir.file("out.sng")) == expected) << m.what << ", " << c.what;
            EXPECT_FALSE(leftovers(dir)) << m.what << ", " << c.what;
        }
    }
#endif
}

} // namespace
