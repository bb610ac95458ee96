// The programs as a user runs them, on every system: tunepack's command line,
// output and exit status; names outside ASCII; the song file replaced only
// when it is complete; the swap file; bytes that a text-mode file would
// change. sngdump reads back what tunepack wrote.
#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <fstream>
#include <iterator>
#include <thread>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/fileio.h"
#include "programs.h"
#include "testsupport/process.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::Ran;
using testsupport::TempDir;

using apptests::tunepack;

Ran sngdump(const TempDir& dir, const std::vector<std::string>& args)
{
    return testsupport::run({SNGDUMP_EXE, args, dir.path().u8string(), {}});
}

// Files by UTF-8 name (TempDir::write and read take the system's narrow
// names, which on Windows cannot spell most of these).
void put(const TempDir& dir, const std::string& utf8name, const Bytes& bytes)
{
    platform::FilePtr f = platform::openfile(dir.utf8file(utf8name).c_str(), "wb");
    ASSERT_TRUE(f) << utf8name;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f.get()), bytes.size());
}

Bytes get(const TempDir& dir, const std::string& utf8name)
{
    Bytes bytes;
    platform::FilePtr f = platform::openfile(dir.utf8file(utf8name).c_str(), "rb");
    int c;
    while (f && (c = std::fgetc(f.get())) != EOF)
        bytes.push_back(static_cast<unsigned char>(c));
    return bytes;
}

// The entries of the directory as UTF-8.
std::set<std::string> listing(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().u8string());
    return names;
}

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// A MIDI file without any event: whatever the loading does, its song is
// empty (a song file of 3718 bytes).
Bytes emptymidi()
{
    testsupport::Track t;
    t.end();
    return testsupport::Smf(1, 96).track(t).bytes();
}

// Notes on two channels: the conversion moves their measures to the swap
// file.
Bytes twochannels()
{
    testsupport::Track t;
    t.trackname(0, "Two").noteon(0, 0, 60, 100).noteoff(96, 0, 60).noteon(0, 1, 64, 90).noteoff(192, 1, 64).end();
    return testsupport::Smf(0, 96).track(t).bytes();
}

bool haserror(const Ran& r)
{
    return r.err.find("error:") != std::string::npos;
}

const std::string usage = "MIDI file to KORG-i3 song converter, tunepack " TUNEPACK_VERSION "\n"
                          "usage: tunepack file.mid file.sng\n";
// The usage lines of the help and of a usage error: both forms.
const std::string usagelines = "usage: tunepack file.mid file.sng\n"
                               "       tunepack [--continue] -o set.sng file.mid [file.mid ...]\n";
const std::string helpstart = "MIDI file to KORG-i3 song converter, tunepack " TUNEPACK_VERSION "\n" + usagelines;

// Standard output and standard error are binary on every system: "\n"
// stays "\n", and each progress line ends in a bare "\r".
TEST(Tunepack, UsageWithFewerThanTwoArguments)
{
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"song.mid"}}) {
        TempDir dir;
        Ran r = tunepack(dir, args);
        EXPECT_EQ(r.status, 2) << args.size();
        EXPECT_EQ(r.out, usage);
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(fs::is_empty(dir.path())) << "no file is touched";
    }
}

// -h/--help and --version end at once with status 0, whatever else is
// given; an unknown option is named on standard error, then the usage.
TEST(Tunepack, HelpVersionAndUnknownOptions)
{
    TempDir dir;
    put(dir, "empty.mid", emptymidi());
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string outstart; // standard output begins with it
        std::string err;      // the whole of standard error
    } cases[] = {
        {"--help", {"--help"}, 0, helpstart + "\noptions:\n", ""},
        {"-h", {"-h"}, 0, helpstart + "\noptions:\n", ""},
        {"help before files", {"--help", "x.sng"}, 0, helpstart, ""},
        {"help after files", {"empty.mid", "out.sng", "-h"}, 0, helpstart, ""},
        {"--version", {"--version"}, 0, "tunepack " TUNEPACK_VERSION "\n", ""},
        {"unknown long option", {"--yaml", "empty.mid", "out.sng"}, 2, "",
         "tunepack: unknown option --yaml\n" + usagelines},
        {"unknown short option", {"empty.mid", "-x", "out.sng"}, 2, "",
         "tunepack: unknown option -x\n" + usagelines},
        {"a value for a flag", {"--quiet=1", "empty.mid", "out.sng"}, 2, "",
         "tunepack: option --quiet takes no value\n" + usagelines},
        {"options but one file", {"-q", "empty.mid"}, 2, usage, ""},
        {"-o without a MIDI file", {"-o", "set.sng"}, 2, "", "tunepack: no MIDI file to put into set.sng\n" + usagelines},
        {"-o without its file", {"empty.mid", "-o"}, 2, "", "tunepack: option -o needs a value\n" + usagelines},
    };
    for (const Case& c : cases) {
        Ran r = tunepack(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.out.rfind(c.outstart, 0), 0u) << c.what << ": " << r.out;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(listing(dir.path()), std::set<std::string>{"empty.mid"}) << c.what << ": no file is touched";
    }
    Ran help = tunepack(dir, {"--help"});
    for (const char* option : {"\n  -q, --quiet ", "\n  -o, --output=FILE ", "\n      --continue ", "\n  -h, --help ",
                               "\n      --version ", "\n  -- "})
        EXPECT_NE(help.out.find(option), std::string::npos) << option << " in\n" << help.out;
    EXPECT_EQ(help.out.back(), '\n');
}

// -- ends the options, so files may begin with a dash; -q leaves out the
// progress lines but not the warnings and errors.
TEST(Tunepack, DashDashAndQuiet)
{
    TempDir dir;
    put(dir, "-x.mid", twochannels());
    Ran r = tunepack(dir, {"--", "-x.mid", "-x.sng"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("error"), std::string::npos) << r.err;
    EXPECT_GT(get(dir, "-x.sng").size(), 3718u);

    r = tunepack(dir, {"-q", "-x.mid", "quiet.sng"});
    EXPECT_EQ(r.status, 2) << "-x.mid is an option before --";
    r = tunepack(dir, {"-q", "--", "-x.mid", "quiet.sng"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(get(dir, "quiet.sng"), get(dir, "-x.sng"));

    // Warnings and errors stay.
    put(dir, "wrong.mid", testsupport::Smf(0, 96).track(testsupport::Track().end()).track(testsupport::Track().end()).bytes());
    r = tunepack(dir, {"wrong.mid", "--quiet", "missing/out.sng"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "warning: wrong midi type\nerror: cannot write missing/out.sng: No such file or directory\n");
}

// "-" as the song file: the whole file on standard output, in one go, the
// same bytes as a file; into a pipe too, where nothing can seek.
TEST(Tunepack, SongFileOnStandardOutput)
{
    TempDir dir;
    put(dir, "two.mid", twochannels());
    ASSERT_EQ(tunepack(dir, {"two.mid", "two.sng"}).status, 0);
    const Bytes expected = get(dir, "two.sng");
    for (bool pipe : {false, true}) {
        testsupport::Run how;
        how.outputpipe = pipe;
        Ran r = tunepack(dir, {"-q", "two.mid", "-"}, how);
        EXPECT_EQ(r.status, 0) << pipe << r.err;
        EXPECT_EQ(r.err, "") << pipe;
        EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), expected) << pipe;
    }
    // Progress lines stay on standard error.
    testsupport::Run how;
    how.outputpipe = true;
    Ran r = tunepack(dir, {"two.mid", "-"}, how);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), expected);
    EXPECT_EQ(r.err.rfind("load midi channel 16  \r", 0), 0u) << r.err;
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"two.mid", "two.sng"}));
}

// "-" as the MIDI file reads standard input (a pipe, which cannot seek):
// the same song as from the file itself, the same messages.
TEST(Tunepack, MidiFileFromStandardInput)
{
    TempDir dir;
    const Bytes midi = twochannels();
    put(dir, "two.mid", midi);
    Ran fromfile = tunepack(dir, {"two.mid", "two.sng"});
    ASSERT_EQ(fromfile.status, 0);
    testsupport::Run how;
    how.input = std::string(midi.begin(), midi.end());
    Ran r = tunepack(dir, {"-", "piped.sng"}, how);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, fromfile.err);
    EXPECT_EQ(get(dir, "piped.sng"), get(dir, "two.sng"));

    // Standard input has no file name to name a song after.
    const Bytes unnamed = emptymidi();
    testsupport::Run unnamedin;
    unnamedin.input = std::string(unnamed.begin(), unnamed.end());
    r = tunepack(dir, {"-q", "-", "unnamed.sng"}, unnamedin);
    EXPECT_EQ(r.status, 0) << r.err;
    Ran d = sngdump(dir, {"unnamed.sng"});
    EXPECT_NE(d.out.find("\nsong 0: name \"NEW SONG  \" (the template's), tempo 120 bpm\n"), std::string::npos)
        << d.out;
    fs::remove(dir.path() / "unnamed.sng");

    // In and out through pipes.
    how.outputpipe = true;
    r = tunepack(dir, {"-q", "-", "-"}, how);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), get(dir, "two.sng"));

    // What is not a MIDI file is refused as from a file.
    how.outputpipe = false;
    how.input = "not a MIDI file";
    r = tunepack(dir, {"-", "refused.sng"}, how);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: missing midi header MThd\n");
    how.input = std::string();
    r = tunepack(dir, {"-", "refused.sng"}, how);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "error: missing midi header MThd\n");
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"two.mid", "two.sng", "piped.sng"}));
}

// A FIFO as the MIDI file (as `<(command)` gives one in a shell) cannot
// seek either: it is read once to its end, and the song is that of the file.
TEST(Tunepack, MidiFileFromAFifo)
{
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs are POSIX";
#else
    TempDir dir;
    const Bytes midi = twochannels();
    put(dir, "two.mid", midi);
    Ran fromfile = tunepack(dir, {"two.mid", "two.sng"});
    ASSERT_EQ(fromfile.status, 0);
    const std::string fifo = dir.file("in.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The writer's open waits for the program to open the FIFO for reading;
    // should the program never do so, the test's own opening below lets it go.
    std::thread writer([&] {
        const int fd = open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        std::size_t done = 0;
        ssize_t n;
        while (done < midi.size() && (n = write(fd, midi.data() + done, midi.size() - done)) > 0)
            done += static_cast<std::size_t>(n);
        close(fd);
    });
    Ran r = tunepack(dir, {"in.fifo", "fifo.sng"});
    const int release = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer.join();
    if (release >= 0)
        close(release);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, fromfile.err);
    EXPECT_EQ(get(dir, "fifo.sng"), get(dir, "two.sng"));
#endif
}

// --name NAME names the song instead of the first track's name.
TEST(Tunepack, NameOption)
{
    TempDir dir;
    put(dir, "two.mid", twochannels());
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::string shown; // sngdump's line for song 0, or the usage error
    };
    std::vector<Case> cases = {
        {"the first track's name", {"two.mid", "out.sng"}, 0, "song 0: name \"Two\""},
        {"a name of its own", {"--name=Ode to Joy", "two.mid", "out.sng"}, 0, "song 0: name \"Ode to Joy\""},
        {"as the next argument", {"two.mid", "out.sng", "--name", "x"}, 0, "song 0: name \"x\""},
        {"cut to ten characters", {"--name=Ode to Joy!", "two.mid", "out.sng"}, 0, "song 0: name \"Ode to Joy\""},
        {"folded to ASCII", {u8"--name=Für Elise", "two.mid", "out.sng"}, 0, "song 0: name \"Fur Elise\""},
        {"empty", {"--name=", "two.mid", "out.sng"}, 2, "tunepack: option --name takes a name, not an empty one\n"},
        {"nothing the instrument shows", {u8"--name=中文", "two.mid", "out.sng"}, 2,
         u8"tunepack: option --name: 中文 has no letter, digit or sign that the instrument shows (ASCII, and letters "
         "without their accents)\n"},
        {"only spaces", {u8"--name= \u00a0", "two.mid", "out.sng"}, 2,
         u8"tunepack: option --name:  \u00a0 has no letter, digit or sign that the instrument shows (ASCII, and "
         "letters without their accents)\n"},
        {"missing", {"two.mid", "out.sng", "--name"}, 2, "tunepack: option --name needs a value\n"},
    };
#ifndef _WIN32
    // Windows passes arguments as UTF-16: no byte of Latin-1 reaches the program.
    cases.push_back({"in Latin-1", {"--name=F\xfcr Elise", "two.mid", "out.sng"}, 0, "song 0: name \"Fur Elise\""});
#endif
    for (const Case& c : cases) {
        fs::remove(dir.path() / "out.sng");
        Ran r = tunepack(dir, c.args);
        EXPECT_EQ(r.status, c.status) << c.what << r.err;
        if (c.status == 2) {
            EXPECT_EQ(r.err, c.shown + usagelines) << c.what;
            EXPECT_FALSE(fs::exists(dir.path() / "out.sng")) << c.what;
            continue;
        }
        Ran d = sngdump(dir, {"out.sng"});
        EXPECT_EQ(d.status, 0) << c.what;
        EXPECT_NE(d.out.find("\n" + c.shown + ", tempo"), std::string::npos) << c.what << "\n" << d.out;
    }
}

#ifndef _WIN32
// A FIFO as the song file: the reader at its other end receives the whole
// file, the same bytes as a conversion into a file, and /dev/stdout into a
// pipe likewise. /dev/full takes nothing, and the error says so.
TEST(Tunepack, FifoAndDevStdoutTargets)
{
    TempDir dir;
    put(dir, "two.mid", twochannels());
    ASSERT_EQ(tunepack(dir, {"two.mid", "two.sng"}).status, 0);
    const Bytes expected = get(dir, "two.sng");

    const fs::path fifo = dir.path() / "song.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] {
        std::ifstream in(fifo, std::ios::binary);
        received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    });
    Ran r = tunepack(dir, {"two.mid", "song.fifo"});
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("error"), std::string::npos) << r.err;
    EXPECT_EQ(Bytes(received.begin(), received.end()), expected);
    EXPECT_TRUE(fs::is_fifo(fifo));

    testsupport::Run how;
    how.outputpipe = true;
    r = tunepack(dir, {"-q", "two.mid", "/dev/stdout"}, how);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Bytes(r.out.begin(), r.out.end()), expected);
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"two.mid", "two.sng", "song.fifo"}));

    // A character device that takes nothing: the one write fails, and says so.
    if (fs::exists("/dev/full")) {
        r = tunepack(dir, {"-q", "two.mid", "/dev/full"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "error: cannot write /dev/full: No space left on device\n");
    }
}

// What a terminal shows after the run: carriage returns go back to the
// start of the line, line feeds to a new one.
std::vector<std::string> screen(const std::string& bytes)
{
    std::vector<std::string> lines{""};
    std::size_t column = 0;
    for (char c : bytes) {
        if (c == '\r') {
            column = 0;
        } else if (c == '\n') {
            lines.push_back("");
            column = 0;
        } else {
            std::string& line = lines.back();
            if (column < line.size())
                line[column] = c;
            else
                line += c;
            ++column;
        }
    }
    for (std::string& line : lines)
        line.erase(line.find_last_not_of(' ') + 1);
    return lines;
}

// On a terminal each progress line erases the one before it, and the last
// one is gone when the program ends: only errors and warnings stay.
TEST(Tunepack, ProgressOnATerminalLeavesNothing)
{
    if (!testsupport::canopenterminal())
        GTEST_SKIP() << "no pseudo-terminal can be opened here (no /dev/pts?)";
    TempDir dir;
    put(dir, "two.mid", twochannels());
    put(dir, "wrong.mid", testsupport::Smf(0, 96).track(testsupport::Track().end()).track(testsupport::Track().end()).bytes());
    testsupport::Run how;
    how.errorterminal = true;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int status;
        std::vector<std::string> shown;
    } cases[] = {
        {"a conversion", {"two.mid", "two.sng"}, 0, {""}},
        {"a warning", {"wrong.mid", "wrong.sng"}, 0, {"warning: wrong midi type", ""}},
        {"an error after progress", {"two.mid", "missing/two.sng"}, 1,
         {"error: cannot write missing/two.sng: No such file or directory", ""}},
        {"quiet", {"-q", "two.mid", "two.sng"}, 0, {""}},
    };
    for (const Case& c : cases) {
        Ran r = tunepack(dir, c.args, how);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(screen(r.err), c.shown) << c.what << ": " << r.err;
        if (c.args[1] == "two.sng") {
            EXPECT_NE(r.err.find("load midi channel 0  \r"), std::string::npos) << c.what;
        }
    }
    // A song file is not written to a terminal.
    testsupport::Run screen;
    screen.errorterminal = true;
    screen.outputterminal = true;
    Ran onscreen = tunepack(dir, {"-q", "two.mid", "-"}, screen);
    EXPECT_EQ(onscreen.status, 1);
    EXPECT_EQ(onscreen.err, "error: cannot write standard output: it is a terminal (redirect it to a file or a pipe)\n");

    // A line is erased with as many spaces as it had characters.
    Ran r = tunepack(dir, {"two.mid", "two.sng"}, how);
    EXPECT_NE(r.err.find("write track 16   \r                 \r"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - 19), "\r                 \r");
}
#endif

TEST(Tunepack, ConvertsAndIgnoresFurtherArguments)
{
    TempDir dir;
    put(dir, "empty.mid", emptymidi());
    Ran r = tunepack(dir, {"empty.mid", "out.sng", "extra.mid", "more.mid"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    std::string writelines;
    for (int t = 0; t <= 16; ++t)
        writelines += "write track " + std::to_string(t) + "   \r";
    // A note says what became of them, after the conversion's lines.
    const std::string note = "note: arguments after the song file are ignored: extra.mid more.mid (to convert each "
                             "file use -d DIR, to make one set use -o)\n";
    EXPECT_EQ(r.err, "load midi channel 16  \r" + writelines + note);
    // -q keeps it; so does a file that is refused.
    EXPECT_EQ(tunepack(dir, {"-q", "empty.mid", "out.sng", "extra.mid", "more.mid"}).err, note);
    Ran refused = tunepack(dir, {"-q", "missing.mid", "out2.sng", "extra.mid", "more.mid"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err.rfind("error: cannot open missing.mid: ", 0), 0u) << refused.err;
    ASSERT_GE(refused.err.size(), note.size());
    EXPECT_EQ(refused.err.substr(refused.err.size() - note.size()), note);
    EXPECT_EQ(fs::file_size(dir.path() / "out.sng"), 3718u);
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"empty.mid", "out.sng"}));
}

TEST(Tunepack, ErrorGivesStatusOne)
{
    TempDir dir;
    put(dir, "empty.mid", emptymidi());
    Ran r = tunepack(dir, {"empty.mid", "missing/out.sng"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "load midi channel 16  \rerror: cannot write missing/out.sng: No such file or directory\n");
}

// Musicians' folders hold names in every script. On Windows the program's
// narrow arguments would hold them only in the ANSI code page: these
// arrive only through the wide command line.
const char* const scriptnames[] = {
    u8"Für Elise",            // Latin-1 range
    u8"夜曲",                  // CJK: no Western code page can spell it
    u8"Ноктюрн №2 (Chopin)",  // Cyrillic, a symbol, spaces and brackets
    u8"🎹 \"piano\" 'solo'",  // outside the Basic Multilingual Plane, quotes
};

TEST(Tunepack, NamesOutsideAsciiConvert)
{
    for (const std::string name : scriptnames) {
#ifdef _WIN32
        if (name.find('"') != std::string::npos)
            continue; // not a valid file name on Windows
#endif
        SCOPED_TRACE(name);
        TempDir dir;
        put(dir, name + ".mid", twochannels());
        // As a relative name, then as a full one given from elsewhere.
        Ran r = tunepack(dir, {name + ".mid", name + ".sng"});
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(haserror(r)) << r.err;
        EXPECT_EQ(listing(dir.path()), (std::set<std::string>{name + ".mid", name + ".sng"}));

        TempDir elsewhere;
        r = tunepack(elsewhere, {dir.utf8file(name + ".mid"), dir.utf8file(name + " 2.sng")});
        EXPECT_EQ(r.status, 0);
        EXPECT_FALSE(haserror(r)) << r.err;
        EXPECT_EQ(get(dir, name + " 2.sng"), get(dir, name + ".sng"));
        EXPECT_TRUE(fs::is_empty(elsewhere.path()));

        // sngdump reads it by the same name and shows the name as given.
        Ran d = sngdump(dir, {name + ".sng"});
        EXPECT_EQ(d.status, 0) << d.out << d.err;
        EXPECT_EQ(d.out.rfind("song file " + name + ".sng: ", 0), 0u) << d.out;
    }
}

// Messages show names as they were given, in UTF-8.
TEST(Tunepack, MessagesShowNamesAsGiven)
{
    TempDir dir;
    put(dir, u8"Für Elise.mid", emptymidi());
    Ran r = tunepack(dir, {u8"夜曲.mid", "out.sng"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, u8"error: cannot open 夜曲.mid: No such file or directory\n");

    r = tunepack(dir, {u8"Für Elise.mid", u8"missing/Für Elise.sng"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, u8"load midi channel 16  \rerror: cannot write missing/Für Elise.sng: No such file or directory\n");

    Ran d = sngdump(dir, {u8"夜曲.sng"});
    EXPECT_EQ(d.status, 2);
    EXPECT_EQ(d.err, u8"error: cannot read 夜曲.sng: No such file or directory\n");
    EXPECT_EQ(listing(dir.path()), std::set<std::string>{u8"Für Elise.mid"});
}

// A song file that is there already is replaced only by a complete
// conversion, as often as the user converts; a conversion that fails
// leaves it as it was. No temporary file stays behind.
TEST(Tunepack, ExistingSongFileReplacedOnlyWhenComplete)
{
    TempDir dir;
    put(dir, "two.mid", twochannels());
    put(dir, "smpte.mid", testsupport::Smf(1, 0xE728).track(testsupport::Track().end()).bytes());
    const std::string target = u8"Für Elise.sng";
    put(dir, target, text("the user's old song"));

    for (const char* input : {"missing.mid", "smpte.mid"}) {
        Ran r = tunepack(dir, {input, target});
        EXPECT_EQ(r.status, 1) << input;
        EXPECT_EQ(get(dir, target), text("the user's old song")) << input;
    }
    Bytes first;
    for (int run = 0; run < 2; ++run) {
        Ran r = tunepack(dir, {"two.mid", target});
        EXPECT_EQ(r.status, 0) << run;
        EXPECT_FALSE(haserror(r)) << r.err;
        Bytes song = get(dir, target);
        EXPECT_GT(song.size(), 3718u) << run;
        if (run == 0)
            first = song;
        else
            EXPECT_EQ(song, first);
    }
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"smpte.mid", "two.mid", target}));
}

// The swap file lives in the user's temporary directory (TMPDIR, on Windows
// TMP) and is gone when the program has ended, whether the conversion
// succeeded or not.
TEST(Tunepack, SwapFileLeavesNothingInTheTemporaryDirectory)
{
    TempDir dir, tmp;
    put(dir, "two.mid", twochannels());
    testsupport::Run env;
#ifdef _WIN32
    env.environment = {{"TMP", tmp.path().u8string()}, {"TEMP", tmp.path().u8string()}};
#else
    env.environment = {{"TMPDIR", tmp.path().u8string()}};
#endif
    Ran r = tunepack(dir, {"two.mid", "two.sng"}, env);
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(haserror(r)) << r.err;
    r = tunepack(dir, {"two.mid", "missing/two.sng"}, env);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(fs::is_empty(tmp.path()));
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"two.mid", "two.sng"}));
}

// Bytes a text-mode file would change, in the MIDI file and so in the song
// file: line feed (0x0A), carriage return (0x0D) and Ctrl-Z (0x1A, the end
// of a text file on Windows). Both programs read and write them unchanged.
TEST(Tunepack, LineEndAndCtrlZBytesRoundTrip)
{
    TempDir dir;
    testsupport::Track t;
    t.program(0, 0, 0x1A)
        .control(0, 0, 7, 0x0A)
        .noteon(0x0A, 0, 0x0A, 0x1A)
        .noteoff(0x1A, 0, 0x0A)
        .noteon(0x0D, 0, 0x1A, 0x0A)
        .noteoff(0x0D, 0, 0x1A)
        .end();
    put(dir, "bytes.mid", testsupport::Smf(0, 96).track(t).bytes());
    Ran r = tunepack(dir, {"bytes.mid", "bytes.sng"});
    ASSERT_EQ(r.status, 0) << r.err;

    // The track data holds all three (positions, lengths); the file is the
    // size the address table gives it.
    Bytes song = get(dir, "bytes.sng");
    ASSERT_EQ(song.size(), 3718u + 16u);
    Bytes track(song.begin() + 3718, song.end());
    for (int b : {0x0A, 0x0D, 0x1A})
        EXPECT_TRUE(std::find(track.begin(), track.end(), b) != track.end()) << b;

    Ran d = sngdump(dir, {"bytes.sng"});
    EXPECT_EQ(d.status, 0) << d.out;
    EXPECT_EQ(d.out.find('\r'), std::string::npos);
    EXPECT_NE(d.out.find("\n        1       26 Electric Guitar (jazz)       10   15 centre\n"), std::string::npos) << d.out;
    EXPECT_NE(d.out.find("\n    s0 t0 m0   10  note A#-1 (10) velocity 26 length 26\n"
                         "    s0 t0 m0   49  note D1 (26) velocity 10 length 13\n"),
              std::string::npos)
        << d.out;
    EXPECT_EQ(d.out.substr(d.out.size() - 7), "\nvalid\n");
}

// tunepack -o set.sng a.mid b.mid: each file a song, each named before its
// lines; then tunepack *.mid in a folder of two MIDI files.
TEST(Tunepack, ASetOfFilesAndMidiFilesAsTargets)
{
    TempDir dir;
    put(dir, "a.mid", twochannels());
    put(dir, "b.mid", emptymidi());
    Ran r = tunepack(dir, {"-q", "-o", "set.sng", "a.mid", "b.mid", "a.mid"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    Ran d = sngdump(dir, {"set.sng"});
    EXPECT_EQ(d.status, 0) << d.out;
    EXPECT_NE(d.out.find("\nsongs with tracks: 0 2\n"), std::string::npos) << d.out;
    EXPECT_NE(d.out.find("\nsong 1: name \"b\", tempo 120 bpm\n"), std::string::npos) << "named after its file";
    EXPECT_NE(d.out.find("\n    s2 t1 m0   96  note E4 (64) velocity 90 length 192\n"), std::string::npos) << d.out;

    Ran loud = tunepack(dir, {"--output=set.sng", "b.mid", "a.mid"});
    EXPECT_EQ(loud.status, 0) << loud.err;
    EXPECT_EQ(loud.err.rfind("song 0: b.mid\nload midi channel 16  \r", 0), 0u) << loud.err;
    EXPECT_NE(loud.err.find("write track 16   \rsong 1: a.mid\nload midi channel 16  \r"), std::string::npos) << loud.err;

    const Bytes before = get(dir, "b.mid");
    Ran glob = tunepack(dir, {"a.mid", "b.mid"});
    EXPECT_EQ(glob.status, 1);
    EXPECT_EQ(glob.err, "error: cannot write b.mid: it holds a MIDI file\n");
    EXPECT_EQ(get(dir, "b.mid"), before);
}

} // namespace
