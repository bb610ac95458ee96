// Running out of memory anywhere in a conversion: every allocation of a
// small conversion is made to fail in turn, once and from there on, and
// each run must end in "error: out of memory", exit status 1, no song file
// and the old one untouched. The program fails allocations through its own
// operator new, so it is a test program of its own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <set>
#include <string>

#include "conversionhelpers.h"
#include "messages/messages.h"
#include "platform/replacefile.h"
#include "sngconv/memorywatch.h"
#include "sngconv/songset.h"

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#include "testsupport/wasmskip.h"

namespace {

// The injector. While armed it counts the allocations; the one numbered
// `failat` (from 1) fails, and with `persist` every one after it too.
struct Injector {
    bool armed = false;
    bool persist = false;
    std::uint64_t count = 0;
    std::uint64_t failat = 0;
    std::uint64_t failed = 0; // allocations that were made to fail
};
Injector injector;

bool injectfailure()
{
    if (!injector.armed)
        return false;
    ++injector.count;
    if (injector.count == injector.failat || (injector.persist && injector.count > injector.failat)) {
        ++injector.failed;
        return true;
    }
    return false;
}

void* allocate(std::size_t n) noexcept
{
    if (injectfailure())
        return nullptr;
    return std::malloc(n ? n : 1);
}

// As the library's operator new: on failure the new handler, if any, is
// called (and may throw), else std::bad_alloc is thrown.
void* allocateorthrow(std::size_t n)
{
    for (;;) {
        if (void* p = allocate(n))
            return p;
        std::new_handler handler = std::get_new_handler();
        if (!handler)
            throw std::bad_alloc();
        handler();
    }
}

} // namespace

void* operator new(std::size_t n) { return allocateorthrow(n); }
void* operator new[](std::size_t n) { return allocateorthrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return allocateorthrow(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept { return operator new(n, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace convtest;

const std::string oldsong = "the old song file";
const std::string outofmemory = "error: out of memory\n";

// A small song that takes every road: a name, a tempo, a time signature,
// programs, volume and pan at the start, notes over bar lines on two
// channels (so measures go to the swap file and come back), a tempo change
// and a controller later on.
Bytes smallsong()
{
    Track conductor;
    conductor.trackname(0, "Faults").tempo(0, 500000).timesig(0, 3, 2).tempo(600, 400000).end();
    Track first;
    first.program(0, 0, 5).control(0, 0, 7, 90).control(0, 0, 10, 40).noteon(0, 0, 60, 100).noteoff(400, 0, 60)
        .noteon(0, 0, 62, 90).noteoff(96, 0, 62).control(0, 0, 64, 127).end();
    Track second;
    second.program(0, 1, 33).noteon(10, 1, 40, 80).noteon(0, 1, 47, 80).noteoff(900, 1, 40).noteoff(0, 1, 47)
        .pitchbend(0, 1, 9000).end();
    return format1(96, conductor, {first, second});
}

// Records of other kinds: system exclusive, texts, a key signature, a note
// never stopped, a stray note-off, after-touch; a format 0 file.
Bytes otherrecords()
{
    Track t;
    t.text(0, 1, "a text").sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}).keysig(0, -2, 1).trackname(0, "Other")
        .noteoff(0, 2, 50).noteon(0, 2, 64, 70).polyaftertouch(10, 2, 64, 30).aftertouch(10, 2, 20)
        .noteon(0, 3, 67, 60).noteoff(500, 3, 67).text(20, 5, "lyric").end();
    return Smf(0, 480).track(t).bytes();
}

// Where the song goes: a song file that is there already, or (POSIX)
// standard output on a pipe or a FIFO, both written in one go at the end.
enum class Target { songfile, standardoutput, fifo };

#ifndef _WIN32
// What reaches a pipe or a FIFO while a conversion runs. The songs here fit
// into the pipe's buffer, so nothing needs to read while it runs.
class Drain {
public:
    // Standard output goes to a new pipe until bytes() is called.
    Drain()
    {
        int fds[2];
        if (pipe(fds) != 0)
            return;
        read_ = fds[0];
        std::fflush(stdout);
        stdout_ = dup(1);
        dup2(fds[1], 1);
        close(fds[1]);
    }
    // A FIFO made at `path`, open for reading (so that the conversion's
    // open for writing does not wait).
    explicit Drain(const std::string& path)
    {
        if (mkfifo(path.c_str(), 0600) == 0)
            read_ = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    }
    ~Drain()
    {
        bytes();
        if (read_ >= 0)
            close(read_);
    }
    Drain(const Drain&) = delete;
    Drain& operator=(const Drain&) = delete;

    // Everything written so far; standard output is put back.
    std::string bytes()
    {
        if (stdout_ >= 0) {
            std::fflush(stdout);
            dup2(stdout_, 1);
            close(stdout_);
            stdout_ = -1;
        }
        std::string all;
        if (read_ < 0)
            return all;
        fcntl(read_, F_SETFL, O_NONBLOCK);
        char buf[4096];
        ssize_t n;
        while ((n = read(read_, buf, sizeof buf)) > 0)
            all.append(buf, static_cast<std::size_t>(n));
        return all;
    }

private:
    int read_ = -1;
    int stdout_ = -1;
};
#endif

// A song of 258 measures, one note each: with --continue its measures from
// 256 on go into the next song, read back from where they were kept.
Bytes longsong()
{
    Track t;
    t.tempo(0, 500000);
    for (int i = 0; i < 258; ++i)
        t.noteon(i == 0 ? 0 : 192, 0, 60 + i % 12, 100).noteoff(192, 0, 60 + i % 12);
    return Smf(0, 96).track(t.end()).bytes();
}

struct Outcome {
    int status = -1;
    std::string messages;
    bool untouched = false; // the old song file is there as it was (nothing reached a pipe), nothing beside it
    std::uint64_t allocations = 0;
    std::uint64_t failed = 0;
};

// How the MIDI file is converted.
enum class Form {
    single,    // alone
    set,       // as song 0 of a set, with otherrecords() as song 1
    continued, // alone, a long song continued in the next songs (--continue)
};

// Converts `midi` in the form given.
Outcome convertfailing(const Bytes& midi, Form form, Target target, std::uint64_t failat, bool persist)
{
    testsupport::TempDir dir;
    const std::string in = dir.write("in.mid", midi);
    const std::string second = dir.write("second.mid", otherrecords());
    const std::vector<std::string> inputs{in, second}, alone{in};
    std::set<std::string> files{"in.mid", "second.mid"};
    std::string out = "-";
    if (target == Target::songfile) {
        out = dir.write("out.sng", oldsong);
        files.insert("out.sng");
    } else if (target == Target::fifo) {
        out = dir.file("out.fifo");
        files.insert("out.fifo");
    }
#ifndef _WIN32
    std::optional<Drain> drain;
    if (target == Target::standardoutput)
        drain.emplace();
    else if (target == Target::fifo)
        drain.emplace(out);
#endif
    sngtest::CapturedMessages captured;
    captured.messages.progress(""); // the stream's buffer is made before the failures start
    injector = Injector{true, persist, 0, failat, 0};
    // Under the watch a program has from its entry.
    const int status = sngconv::watchmemory(captured.messages, [&] {
        return form == Form::set         ? sngconv::convertset(inputs, out.c_str(), false, captured.messages)
               : form == Form::continued ? sngconv::convertset(alone, out.c_str(), true, captured.messages)
                                         : sngconv::convert(in.c_str(), out.c_str(), captured.messages);
    });
    const Injector seen = injector;
    injector.armed = false;

    Outcome o;
    o.status = status;
    o.messages = captured.text();
    o.untouched = dir.names() == files;
    if (target == Target::songfile) {
        const Bytes now = testsupport::TempDir::read(out);
        o.untouched = o.untouched && std::string(now.begin(), now.end()) == oldsong;
    }
#ifndef _WIN32
    if (drain)
        o.untouched = o.untouched && drain->bytes().empty();
#endif
    o.allocations = seen.count;
    o.failed = seen.failed;
    return o;
}

std::size_t occurrences(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The error and warning lines, without the "song K: FILE" lines that name
// the inputs of a set and without the lines that a conversion without a
// failure reports too (`expected`: a warning printed before memory ran out).
std::string reported(const std::string& messages, const std::string& expected = "")
{
    std::string out, line;
    for (char ch : diagnostics(messages)) {
        line += ch;
        if (ch == '\n') {
            if (line.rfind("song ", 0) != 0 && expected.find(line) == std::string::npos)
                out += line;
            line.clear();
        }
    }
    return out + line;
}

bool endswith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(MemoryFault, EveryFailedAllocationEndsInOutOfMemory)
{
#ifdef __EMSCRIPTEN__
    // Emscripten's C++ library allocates inside std::filesystem::equivalent,
    // which may not throw: a failure there ends the program (with "error:
    // out of memory", as the watch does wherever an exception cannot pass),
    // the test program with it.
    GTEST_SKIP() << "under WebAssembly: an allocation failing in emscripten's filesystem::equivalent ends the program";
#endif
    struct Song {
        const char* what;
        Bytes midi;
        Form form;
    } songs[] = {
        {"notes, programs and controllers on two channels", smallsong(), Form::single},
        {"other records in a format 0 file", otherrecords(), Form::single},
        {"a set of two songs", smallsong(), Form::set},
        {"a long song continued in the next song", longsong(), Form::continued},
    };
    struct Mode {
        const char* what;
        bool persist;
    } modes[] = {
        {"the allocation fails once", false},
        {"this and every later allocation fail", true},
    };
    struct Where {
        const char* what;
        Target target;
    } targets[] = {
        {"to a song file", Target::songfile},
#ifndef _WIN32
        {"to standard output", Target::standardoutput},
        {"to a FIFO", Target::fifo},
#endif
    };
    for (const Song& song : songs) for (const Where& target : targets) {
        // The long song's nearly 900 allocations are tried with a song file
        // only, to keep the test short: standard output and a FIFO take the
        // same roads up to the song file made in memory, tried above.
        if (song.form == Form::continued && target.target != Target::songfile)
            continue;
        const std::string what = std::string(song.what) + " " + target.what;
        // Without a failure: the song and how many allocations it takes.
        const Outcome clean = convertfailing(song.midi, song.form, target.target, 0, false);
        ASSERT_EQ(clean.status, 0) << what << "\n" << clean.messages;
        ASSERT_EQ(clean.failed, 0u) << what;
        ASSERT_GT(clean.allocations, 20u) << what;
        ASSERT_FALSE(clean.untouched) << what; // it was written
        for (const Mode& mode : modes) {
            for (std::uint64_t n = 1; n <= clean.allocations; ++n) {
                const Outcome o = convertfailing(song.midi, song.form, target.target, n, mode.persist);
                const std::string where = what + ": " + mode.what + ", allocation " + std::to_string(n) + " of " +
                                          std::to_string(clean.allocations);
                ASSERT_EQ(o.failed > 0, true) << where << ": the conversion took another road";
                EXPECT_EQ(o.status, 1) << where << "\n" << o.messages;
                EXPECT_TRUE(o.untouched) << where << "\n" << o.messages;
                EXPECT_EQ(occurrences(o.messages, outofmemory), 1u) << where << "\n" << o.messages;
                EXPECT_TRUE(endswith(o.messages, outofmemory)) << where << "\n" << o.messages;
                EXPECT_EQ(reported(o.messages, clean.messages), outofmemory) << where << ": only the failure is reported";
                if (HasFailure())
                    return; // one case in full is enough to go on
            }
        }
    }
}

// The report of the failure needs no memory itself, not even the first
// time, and whatever is reported after it stays silent.
TEST(MemoryFault, ReportingAllocatesNothing)
{
    sngtest::CapturedMessages captured;
    captured.messages.progress("");
    injector = Injector{true, true, 0, 1, 0};
    captured.messages.outofmemory();
    captured.messages.error("cannot write a file whose name is far too long to be stored without the heap");
    captured.messages.warning("a warning whose text is far too long to be kept without the heap");
    captured.messages.outofmemory();
    const Injector seen = injector;
    injector.armed = false;
    EXPECT_EQ(seen.count, 0u) << "allocations tried";
    EXPECT_TRUE(captured.messages.haderror());
    EXPECT_EQ(captured.text(), outofmemory);
}

// A message whose first report needs memory (to remember it, so that it is
// printed once) and finds none reports the lack of memory instead.
TEST(MemoryFault, MessageThatCannotBeRememberedReportsOutOfMemory)
{
    sngtest::CapturedMessages captured;
    captured.messages.progress("");
    captured.messages.error("before");
    injector = Injector{true, true, 0, 1, 0};
    captured.messages.error("a message that is too long to be stored without the heap");
    injector.armed = false;
    captured.messages.error("after");
    EXPECT_EQ(captured.text(), "error: before\n" + outofmemory);
}

// Memory can run out so far that not even the exception can be made, and
// std::terminate() is called: under a watch the program then ends as when
// memory runs out, with the temporary song file gone and the old one as it
// was. A termination for another reason is left to the handler that was
// there before, which aborts. In a child process (POSIX).
TEST(MemoryFault, TerminationAfterMemoryRanOutEndsInOutOfMemory)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
#ifdef _WIN32
    GTEST_SKIP() << "the program ends in a child process (fork)";
#else
    struct Case {
        const char* what;
        bool ranout;
        int status; // -1: ended by a signal
        std::string messages;
    } cases[] = {
        {"memory ran out", true, 1, outofmemory},
        {"another reason", false, -1, ""},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const std::string out = dir.write("out.sng", oldsong);
        sngtest::CapturedMessages captured;
        captured.messages.progress("");
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            const rlimit nocore{0, 0}; // the abort leaves no core file
            setrlimit(RLIMIT_CORE, &nocore);
            sngconv::MemoryWatch watch(captured.messages);
            platform::ReplacingFile file;
            if (!file.open(out.c_str()))
                _exit(10);
            if (c.ranout)
                captured.messages.outofmemory();
            std::terminate();
        }
        int raw = 0;
        ASSERT_EQ(waitpid(child, &raw, 0), child) << c.what;
        if (c.status >= 0)
            EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == c.status) << c.what << ": status " << raw;
        else
            EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGABRT) << c.what << ": status " << raw;
        EXPECT_EQ(captured.text(), c.messages) << c.what;
        if (c.ranout) {
            EXPECT_EQ(dir.names(), std::set<std::string>{"out.sng"}) << c.what;
        }
        EXPECT_EQ(testsupport::TempDir::read(out), Bytes(oldsong.begin(), oldsong.end())) << c.what;
    }
#endif
}

} // namespace
