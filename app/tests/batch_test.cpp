// tunepack -d DIR and --check: many MIDI files, each into a song file of its
// own, in one run; every conversion exactly that of the two-file form.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fileio.h"
#include "programs.h"
#include "testsupport/process.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Bytes;
using testsupport::Ran;
using testsupport::Smf;
using testsupport::TempDir;
using testsupport::Track;

using apptests::song;
using apptests::tunepack;

// A file cut inside its track: converted as far as it goes, with an error.
Bytes damaged()
{
    Bytes b = song("Cut", 50);
    b.resize(b.size() - 6);
    return b;
}

void put(const TempDir& dir, const std::string& utf8name, const Bytes& bytes)
{
    const fs::path p = fs::u8path(dir.utf8file(utf8name));
    fs::create_directories(p.parent_path());
    platform::FilePtr f = platform::openfile(p.u8string().c_str(), "wb");
    ASSERT_TRUE(f) << utf8name;
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f.get()), bytes.size());
}

Bytes get(const TempDir& dir, const std::string& utf8name)
{
    return TempDir::read(fs::u8path(dir.utf8file(utf8name)).string());
}

std::set<std::string> listing(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().u8string());
    return names;
}

std::string in(const std::string& folder, const std::string& name)
{
    return (fs::u8path(folder) / fs::u8path(name)).u8string();
}

const std::string usagelines = "usage: tunepack file.mid file.sng\n"
                               "       tunepack [--continue] -o set.sng file.mid [file.mid ...]\n";

struct Input {
    std::string file;  // as given
    std::string name;  // the song file in the folder; "": none is written
};

// Puts the four inputs of the runs below into `dir`.
void putinputs(const TempDir& dir)
{
    put(dir, "Ode to Joy.mid", song("Ode", 60));
    put(dir, "more/b.MID", song("Bee", 62));
    put(dir, "bad.mid", Bytes{'n', 'o', ' ', 'M', 'I', 'D', 'I'});
    put(dir, "cut.mid", damaged());
}

// Each input is converted as the two-file form converts it: the same bytes,
// the same lines (under a line naming the input and its song file), the same
// refusals; one that is refused or damaged does not stop the others, the
// last line counts them and the status is 1. The refused and the damaged
// input come first: what they said counts for them, not for the files after.
TEST(Batch, EachFileAsTheTwoFileFormConvertsIt)
{
    const std::vector<Input> inputs = {
        {"bad.mid", ""}, {"cut.mid", "cut.sng"}, {"Ode to Joy.mid", "Ode to Joy.sng"}, {"more/b.MID", "b.sng"}};
    for (bool quiet : {false, true}) {
        TempDir dir;
        putinputs(dir);
        std::vector<std::string> args = {"-d", "out"};
        if (quiet)
            args.push_back("-q");
        std::string expected;
        for (const Input& i : inputs) {
            args.push_back(i.file);
            std::vector<std::string> alone = {i.file, "alone.sng"};
            if (quiet)
                alone.insert(alone.begin(), "-q");
            const Ran one = tunepack(dir, alone);
            // Quiet, an input with nothing to say is not named.
            if (!one.err.empty())
                expected += i.file + " -> " + in("out", i.name.empty() ? "bad.sng" : i.name) + "\n" + one.err;
            if (!i.name.empty()) {
                EXPECT_EQ(one.status, i.file == "cut.mid" ? 1 : 0) << i.file;
                put(dir, "alone/" + i.name, get(dir, "alone.sng"));
            }
            fs::remove(dir.path() / "alone.sng");
        }
        const Ran r = tunepack(dir, args);
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, expected + "converted 3 of 4 files (1 refused, 1 damaged: see above)\n");
        EXPECT_EQ(listing(dir.path() / "out"), (std::set<std::string>{"Ode to Joy.sng", "b.sng", "cut.sng"}));
        for (const Input& i : inputs)
            if (!i.name.empty()) {
                EXPECT_EQ(get(dir, "out/" + i.name), get(dir, "alone/" + i.name)) << i.file;
            }
    }
}

// Everything converted: status 0, and the summary says so; an existing file
// in the folder is replaced; --report gives a report per file as a set does.
TEST(Batch, AllConvertedReplacesAndReports)
{
    TempDir dir;
    putinputs(dir);
    put(dir, "out/b.sng", Bytes{'o', 'l', 'd'});
    Ran r = tunepack(dir, {"-q", "--report=json", "-d", "out", "Ode to Joy.mid", "more/b.MID"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "converted 2 of 2 files\n");
    EXPECT_EQ(r.out.rfind("[\n {\"input\": \"Ode to Joy.mid\"", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\n {\"input\": \"more/b.MID\""), std::string::npos) << r.out;
    EXPECT_EQ(get(dir, "out/b.sng").size(), get(dir, "out/Ode to Joy.sng").size());
    EXPECT_EQ(listing(dir.path() / "out"), (std::set<std::string>{"Ode to Joy.sng", "b.sng"}));

    r = tunepack(dir, {"-q", "-d", "new/deeper", "Ode to Joy.mid"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "converted 1 of 1 file\n");
    EXPECT_EQ(get(dir, "new/deeper/Ode to Joy.sng"), get(dir, "out/Ode to Joy.sng")) << "the folder is made";

    // A folder that cannot be made: said once, nothing is read.
    r = tunepack(dir, {"-d", "bad.mid/songs", "Ode to Joy.mid", "cut.mid"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.rfind("error: cannot make folder bad.mid/songs: ", 0), 0u) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
}

// --continue applies to each input: a long song continues in the next songs
// of its own file, with the lines of the two-file form under the line that
// names the input.
TEST(Batch, LongSongsContinueInTheirOwnFiles)
{
    TempDir dir;
    Track t;
    for (int m = 0; m < 300; ++m)
        t.noteon(m == 0 ? 0 : 288, 0, 60, 100).noteoff(96, 0, 60);
    put(dir, "long.mid", Smf(0, 96).track(t.end()).bytes());
    const Ran alone = tunepack(dir, {"-q", "--continue", "long.mid", "alone.sng"});
    ASSERT_EQ(alone.status, 0) << alone.err;
    const std::string first = "song 0: long.mid\n";
    ASSERT_EQ(alone.err.rfind(first, 0), 0u) << alone.err;
    EXPECT_NE(alone.err.find("it continues in song 1"), std::string::npos) << alone.err;

    const Ran r = tunepack(dir, {"-q", "--continue", "-d", "out", "long.mid"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "long.mid -> " + in("out", "long.sng") + "\n" + alone.err.substr(first.size()) +
                         "converted 1 of 1 file\n");
    EXPECT_EQ(get(dir, "out/long.sng"), get(dir, "alone.sng"));
}

// Names for the instrument's disk drive: folded to ASCII, upper case, 8.3,
// numbered where they would clash.
TEST(Batch, DosNames)
{
    TempDir dir;
    putinputs(dir);
    put(dir, "other/b.mid", song("Other", 64));
    put(dir, u8"Für Elise.mid", song("Elise", 66));
    const Ran r = tunepack(dir, {"-q", "--dos-names", "-d", "disk", "Ode to Joy.mid", "more/b.MID", "other/b.mid",
                                 u8"Für Elise.mid"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listing(dir.path() / "disk"), (std::set<std::string>{"ODETOJOY.SNG", "B~1.SNG", "B~2.SNG", "FURELISE.SNG"}));
    const Ran alone = tunepack(dir, {"-q", "other/b.mid", "alone.sng"});
    EXPECT_EQ(get(dir, "disk/B~2.SNG"), get(dir, "alone.sng"));
}

// What cannot be a batch is a usage error before anything is read: nothing
// is made, not even the folder.
TEST(Batch, UsageErrorsBeforeAnythingIsRead)
{
    struct Case {
        std::vector<std::string> args;
        std::string complaint;
    } cases[] = {
        {{"-d", "out", "more/b.MID", "b.mid"}, "more/b.MID and b.mid would both be b.sng"},
        {{"-d", "out", "cut.mid", "cut.mid"}, "cut.mid and cut.mid would both be cut.sng"},
        {{"-d", "out", "-"}, "- names no file to name a song file after"},
        {{"-d", "out"}, "no MIDI file to convert into out"},
        {{"--check"}, "no MIDI file to check"},
        {{"-d", "out", "-o", "set.sng", "cut.mid"}, "option -o makes one song file; it cannot be combined with -d"},
        {{"--check", "-o", "set.sng", "cut.mid"}, "option -o makes one song file; it cannot be combined with --check"},
        {{"--name=x", "-d", "out", "cut.mid", "bad.mid"}, "option --name names one song, not each of 2 MIDI files"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        putinputs(dir);
        const std::set<std::string> before = listing(dir.path());
        const Ran r = tunepack(dir, c.args);
        EXPECT_EQ(r.status, 2) << c.complaint;
        EXPECT_EQ(r.err, "tunepack: " + c.complaint + "\n" + usagelines);
        EXPECT_EQ(listing(dir.path()), before) << c.complaint;
    }
}

// --check converts as -d does and writes nothing: the same lines, reports
// and status.
TEST(Batch, CheckWritesNothing)
{
    TempDir dir;
    putinputs(dir);
    const std::set<std::string> before = listing(dir.path());
    const Ran d = tunepack(dir, {"--report", "-d", "out", "Ode to Joy.mid", "bad.mid", "cut.mid"});
    fs::remove_all(dir.path() / "out");

    const Ran check = tunepack(dir, {"--check", "--report", "Ode to Joy.mid", "bad.mid", "cut.mid"});
    EXPECT_EQ(check.status, 1);
    EXPECT_EQ(check.out, d.out);
    std::string expected = d.err;
    for (const char* name : {"Ode to Joy", "bad", "cut"}) {
        const std::string arrow = std::string(" -> ") + in("out", std::string(name) + ".sng");
        expected.erase(expected.find(arrow), arrow.size());
    }
    expected.replace(expected.find("converted 2 of 3"), 9, "would convert");
    EXPECT_EQ(check.err, expected);
    EXPECT_EQ(listing(dir.path()), before);

    // With -d, the names are checked too, and the lines name the song files.
    const Ran named = tunepack(dir, {"--check", "--report", "-d", "out", "Ode to Joy.mid", "bad.mid", "cut.mid"});
    EXPECT_EQ(named.status, 1);
    EXPECT_EQ(named.out, d.out);
    std::string withnames = d.err;
    withnames.replace(withnames.find("converted 2 of 3"), 9, "would convert");
    EXPECT_EQ(named.err, withnames);
    EXPECT_EQ(listing(dir.path()), before);
}

} // namespace
