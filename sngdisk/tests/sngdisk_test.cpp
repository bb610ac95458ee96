// The sngdisk program: new disks, files on and off them, listings, and
// every refusal leaving the image exactly as it was.
#include "fatdisk/disk.h"

#include "testsupport/disktools.h"
#include "testsupport/json.h"
#include "testsupport/process.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using testsupport::Ran;
using testsupport::TempDir;

// Runs the built program as a separate process, so exit status, output and error text are checked
// as a shell would see them. Standard input needs a testsupport::Run made by hand, as in
// ReplaceAsAndStandardInput.
Ran sngdisk(const std::vector<std::string>& args, const std::string& workdir = {})
{
    return testsupport::run(testsupport::Run(SNGDISK_EXE, args, workdir));
}

// A song file of one song, made by tunepack.
Bytes songfile(const TempDir& dir)
{
    testsupport::Track t;
    t.trackname(0, "Ode").noteon(0, 0, 60, 100).noteoff(96, 0, 60).noteon(0, 0, 64, 90).noteoff(192, 0, 64).end();
    const std::string midi = dir.write("ode.mid", testsupport::Smf(0, 96).track(t).bytes());
    const Ran r = testsupport::run(testsupport::Run(TUNEPACK_EXE, {"-q", midi, dir.file("made.sng")}));
    // EXPECT and not ASSERT: the ASSERT macros return without a value, which a function returning
    // Bytes cannot do.
    EXPECT_EQ(r.status, 0) << r.err;
    return TempDir::read(dir.file("made.sng"));
}

std::string text(const Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// Bytes that depend on their position. i * 7 alone would repeat every 256 bytes; i / 251 shifts
// each later stretch, so byte 0 is 0 and byte 256 is 1, and swapped or repeated blocks show up in
// a comparison. A shorter pattern is the beginning of a longer one.
Bytes pattern(std::size_t size)
{
    Bytes b(size);
    for (std::size_t i = 0; i < size; ++i)
        b[i] = static_cast<unsigned char>(i * 7 + i / 251);
    return b;
}

// One disk goes through all five commands in turn, and each step relies on the files the steps
// before it left there.
TEST(Sngdisk, NewAddListGetRemove)
{
    TempDir dir;
    const std::string image = dir.file("songs.img");
    // 730,112 is 713 clusters of 1,024 bytes: of the 1,440 sectors, 14 go to the boot sector, two
    // FATs of three sectors and seven sectors of root directory, which leaves 1,426, or two for
    // each cluster.
    ASSERT_EQ(sngdisk({"new", image, "--label", "my songs"}).out, image + ": new 720 KB disk, 730,112 bytes free\n");
    ASSERT_EQ(TempDir::read(image).size(), 737280u);
    const Bytes song = songfile(dir);
    dir.write("Ode to Joy.sng", song);
    dir.write("notes.txt", pattern(3000));
    // A song file keeps .SNG whatever its name says.
    dir.write("ode.backup", song);
    Ran r = sngdisk({"add", image, dir.file("Ode to Joy.sng"), dir.file("notes.txt"), dir.file("ode.backup")});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Ode to Joy.sng -> ODETOJOY.SNG (" + fatdisk::grouped(song.size()) + " bytes)"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("ode.backup -> ODE.SNG"), std::string::npos) << r.out;

    r = sngdisk({"list", image});
    ASSERT_EQ(r.status, 0) << r.err;
    // rfind with position 0 can match only at the start, so this checks what the output begins
    // with.
    EXPECT_EQ(r.out.rfind(image + ": 720 KB disk (FAT12), label MY SONGS\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("song file: 1 song, valid"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("NOTES.TXT"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("3 files, "), std::string::npos) << r.out;

    r = sngdisk({"list", "--json", image});
    ASSERT_EQ(r.status, 0) << r.err;
    testsupport::Json j;
    ASSERT_TRUE(testsupport::JsonParser(r.out).parse(j)) << r.out;
    EXPECT_EQ(j["size"].n, 737280);
    EXPECT_EQ(j["label"].s, "MY SONGS");
    ASSERT_EQ(j["files"].items.size(), 3u);
    EXPECT_EQ(j["files"][0]["name"].s, "ODETOJOY.SNG");
    EXPECT_EQ(j["files"][0]["size"].n, double(song.size()));
    EXPECT_EQ(j["files"][0]["song"]["songs"].n, 1);
    EXPECT_TRUE(j["files"][0]["song"]["valid"].b);
    // notes.txt has neither the song signature nor the .SNG extension, so its entry gets no song
    // object at all.
    EXPECT_FALSE(j["files"][1].has("song"));
    const double free = j["free"].n;
    // Files take whole clusters: the song is there twice, each copy rounded up to 1,024 bytes, and
    // the 3,000 bytes of notes.txt take three clusters, or 3,072.
    EXPECT_EQ(free, 730112 - 2 * 1024 * double((song.size() + 1023) / 1024) - 3072);

    // To a file, into a folder under its own name, and to standard output.
    ASSERT_EQ(sngdisk({"get", image, "odetojoy.sng", dir.file("back.sng")}).status, 0);
    EXPECT_EQ(TempDir::read(dir.file("back.sng")), song);
    std::filesystem::create_directory(dir.path() / "out");
    ASSERT_EQ(sngdisk({"get", image, "NOTES.TXT", dir.file("out")}).status, 0);
    EXPECT_EQ(TempDir::read(dir.file("out/NOTES.TXT")), pattern(3000));
    r = sngdisk({"get", image, "NOTES.TXT", "-"});
    EXPECT_EQ(r.out, text(pattern(3000)));

    // The name is given in lower case on purpose: names on the disk are matched whatever their
    // case.
    r = sngdisk({"remove", image, "ode.sng", "NOTES.TXT"});
    ASSERT_EQ(r.status, 0) << r.err;
    r = sngdisk({"list", image});
    EXPECT_NE(r.out.find("1 file, "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("NOTES"), std::string::npos) << r.out;
}

TEST(Sngdisk, ReplaceAsAndStandardInput)
{
    TempDir dir;
    const std::string image = dir.file("d.img");
    ASSERT_EQ(sngdisk({"new", image, "--size", "1440"}).status, 0);
    EXPECT_EQ(TempDir::read(image).size(), 1474560u);
    // Without its space "First take" has nine letters and is cut to eight, which makes
    // FIRSTTAK.TXT. The next two commands use that name to clash with it and then to replace it.
    ASSERT_EQ(sngdisk({"add", image, dir.write("a.txt", pattern(10)), "--as", "First take.txt"}).status, 0);
    EXPECT_EQ(sngdisk({"add", image, dir.write("b.txt", pattern(20)), "--as", "firsttak.txt"}).status, 1);
    ASSERT_EQ(sngdisk({"add", image, dir.file("b.txt"), "--as", "firsttak.txt", "--replace"}).status, 0);
    // The old content is the first 10 bytes of the new, so only a comparison of the full 20 shows
    // that the file was replaced.
    EXPECT_EQ(sngdisk({"get", image, "FIRSTTAK.TXT", "-"}).out, text(pattern(20)));
    testsupport::Run in(SNGDISK_EXE, {"add", image, "-", "--as", "piped"});
    in.input = "from a pipe";
    ASSERT_EQ(testsupport::run(in).status, 0);
    EXPECT_EQ(sngdisk({"get", image, "PIPED", "-"}).out, "from a pipe");
}

// Every refusal: status 1, a message naming what is wrong, and the image
// byte for byte as it was.
TEST(Sngdisk, RefusalsLeaveTheImageAsItWas)
{
    TempDir dir;
    const std::string image = dir.file("full.img");
    ASSERT_EQ(sngdisk({"new", image}).status, 0);
    // 600,000 bytes take 586 clusters, or 600,064 bytes, and leave 130,048 free. The messages
    // about room below are worked out from that: 200,000 bytes need 196 clusters, or 200,704.
    ASSERT_EQ(sngdisk({"add", image, dir.write("Big Song.sng", pattern(600000))}).status, 0);
    std::vector<std::string> many = {"add", image};
    // Empty files need no clusters, so the root directory is the only thing that can run out. It
    // has 112 entries and BIGSONG.SNG holds one, which leaves 111 for these 112 files.
    for (int i = 0; i < 112; ++i)
        many.push_back(dir.write("f" + std::to_string(i), Bytes()));
    Bytes damaged = TempDir::read(image);
    // The FAT entry of cluster 2, the first of BIGSONG.SNG, points at itself.
    damaged[0x200 + 3] = 0x02;
    // A FAT12 entry is 12 bits, so entry 2 starts at byte 3 of the table: its low eight bits are
    // that byte and its high four are the low half of byte 4. The upper half belongs to entry 3
    // and is kept.
    damaged[0x200 + 4] &= 0xF0;
    const std::string broken = dir.write("broken.img", damaged);
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string message;
        // The file that must stay unchanged; when left empty it is the image itself. Cases that
        // work on another file name it here.
        std::string target = {};
    };
    // The input files are written while this table is built, from top to bottom. Later cases use
    // more.sng and small.sng by name only, so the cases that write them have to stay ahead.
    const Case cases[] = {
        {"full disk", {"add", image, dir.write("more.sng", pattern(200000))},
         "error: not enough room on the disk: MORE.SNG needs 200,704 bytes and 130,048 are free; nothing was added\n"},
        {"one of two does not fit", {"add", image, dir.write("small.sng", pattern(100)), dir.file("more.sng")},
         "the files need 201,728 bytes and 130,048 are free"},
        {"full root directory", many, "error: the root directory is full: it has room for 111 more files, not 112"},
        {"clashing name", {"add", image, dir.write("big song.sng", pattern(5))},
         "error: BIGSONG.SNG is already on the disk (--replace puts the new file in its place); nothing was added\n"},
        {"no such file", {"remove", image, "BIGSONG.SNG", "OTHER.SNG"},
         "error: no file OTHER.SNG on the disk; nothing was removed\n"},
        {"missing input", {"add", image, dir.file("absent.sng")}, "error: cannot read " + dir.file("absent.sng")},
        {"missing image", {"add", dir.file("absent.img"), dir.file("small.sng")},
         "error: cannot read " + dir.file("absent.img") + ": No such file or directory (sngdisk new " +
             dir.file("absent.img") + " makes a new disk)\n",
         dir.file("small.sng")},
        {"new over a disk", {"new", image}, "already exists"},
        {"damaged image", {"list", broken}, "file BIGSONG.SNG's cluster chain runs in a loop at cluster 2", broken},
        {"damaged image, add", {"add", broken, dir.file("small.sng")}, "runs in a loop", broken},
        {"not an image", {"list", dir.file("small.sng")}, "is not a disk image that can be read: the image has 100 bytes",
         dir.file("small.sng")},
    };
    for (const Case& c : cases) {
        const std::string target = c.target.empty() ? image : c.target;
        // Read just before each run, so a case is held only to what it did itself.
        const Bytes before = TempDir::read(target);
        const Ran r = sngdisk(c.args);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": " << r.err;
        EXPECT_EQ(TempDir::read(target), before) << c.what;
    }
    // Asking for a missing input must not leave an empty file of that name behind.
    EXPECT_EQ(dir.names().count("absent.sng"), 0u);
}

// A crafted disk whose file is named "../EVIL": get puts nothing outside
// the folder it is asked to.
TEST(Sngdisk, NamesOnTheDiskNeverLeaveTheFolder)
{
    TempDir dir;
    const std::string image = dir.file("d.img");
    ASSERT_EQ(sngdisk({"new", image}).status, 0);
    ASSERT_EQ(sngdisk({"add", image, dir.write("evil", pattern(10))}).status, 0);
    // b is kept for the second half of the test, which patches the same bytes again.
    Bytes b = TempDir::read(image);
    const std::string name = "../EVIL";
    std::copy(name.begin(), name.end(), b.begin() + 7 * 512); // the first root entry's name
    dir.write("d.img", b);
    std::filesystem::create_directory(dir.path() / "in");
    // The program runs inside the folder "in", so a name that was followed would put EVIL into its
    // parent, the test's own folder, where the check below looks for it.
    const Ran r = sngdisk({"get", image, "../EVIL"}, dir.file("in"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("the name of ../EVIL on the disk cannot be a file name here: name OUT"), std::string::npos)
        << r.err;
    EXPECT_EQ(dir.names().count("EVIL"), 0u);
    // With an output file named, the name on the disk serves only to find the entry, so the same
    // file can still be got out.
    EXPECT_EQ(sngdisk({"get", image, "../EVIL", dir.file("in/ok")}).status, 0);
    EXPECT_EQ(TempDir::read(dir.file("in/ok")), pattern(10));

    // A control character in a name is shown, not obeyed by the terminal.
    const std::string escape = "\x1B[31mX";
    // The new name is six characters long and the one before it had seven, so the L of EVIL stays
    // behind it. The check looks for the first part only.
    std::copy(escape.begin(), escape.end(), b.begin() + 7 * 512);
    dir.write("d.img", b);
    const Ran listed = sngdisk({"list", image});
    EXPECT_NE(listed.out.find("\\u001B[31mX"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find('\x1B'), std::string::npos) << listed.out;
}

TEST(Sngdisk, UsageErrors)
{
    TempDir dir;
    const std::string image = dir.file("d.img");
    ASSERT_EQ(sngdisk({"new", image}).status, 0);
    // Each of these is refused from the command line alone, before the image is opened, so the
    // files a and b need not exist.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"format", image}, "no command format"},
        {{"add"}, "sngdisk add needs an image"},
        {{"add", image}, "sngdisk add needs the files to add"},
        {{"add", image, "a", "b", "--as", "x"}, "option --as names one file, not 2"},
        {{"add", image, "-"}, "standard input (-) needs a name on the disk"},
        {{"list", image, "--label", "x"}, "option --label goes with sngdisk new only"},
        {{"new", image, "--size", "360"}, "option --size takes 720 or 1440, not 360"},
        {{"get", image}, "sngdisk get takes"},
        {{"remove", image}, "sngdisk remove needs the names"},
    };
    for (const auto& [args, message] : cases) {
        const Ran r = sngdisk(args);
        EXPECT_EQ(r.status, 2) << message;
        EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
        // A usage error prints the usage after its message, which a failure with status 1 does not
        // promise.
        EXPECT_NE(r.err.find("usage: sngdisk"), std::string::npos) << r.err;
    }
}

// mtools and dosfstools read what sngdisk wrote, and sngdisk what they wrote.
TEST(Sngdisk, OtherToolsAgree)
{
    // These tools are not part of the build, so the test is skipped, not failed, on a system that
    // lacks one.
    if (const char* missing = testsupport::missingdisktool())
        GTEST_SKIP() << missing;
    TempDir dir;
    const std::string image = dir.file("d.img");
    ASSERT_EQ(sngdisk({"new", image}).status, 0);
    const Bytes song = songfile(dir);
    ASSERT_EQ(sngdisk({"add", image, dir.write("Für Elise.sng", song), dir.write("other.bin", pattern(4000))}).status, 0);
    EXPECT_EQ(testsupport::fsckproblems(image), "");
    // The -i option names the image and :: stands for its root directory; -n keeps mcopy from
    // asking before it overwrites a file.
    ASSERT_EQ(testsupport::disktool(testsupport::disktools().mcopy, {"-n", "-i", image, "::FURELISE.SNG", dir.file("m.sng")})
                  .status,
              0);
    EXPECT_EQ(TempDir::read(dir.file("m.sng")), song);

    ASSERT_EQ(testsupport::disktool(testsupport::disktools().mcopy, {"-i", image, dir.write("From mtools.txt", pattern(7000)), "::"})
                  .status,
              0);
    // mcopy stores a long name beside the 8.3 one, and get has to find the file by it.
    ASSERT_EQ(sngdisk({"get", image, "From mtools.txt", dir.file("back.txt")}).status, 0);
    EXPECT_EQ(TempDir::read(dir.file("back.txt")), pattern(7000));
    const Ran listed = sngdisk({"list", image});
    EXPECT_NE(listed.out.find("(From mtools.txt)"), std::string::npos) << listed.out;

    ASSERT_EQ(sngdisk({"remove", image, "From mtools.txt", "OTHER.BIN"}).status, 0);
    EXPECT_EQ(testsupport::fsckproblems(image), "");
    // Only the song is left, so the free space is that of an empty disk less the song's size
    // rounded up to whole clusters. A cluster that remove failed to give back would show here.
    EXPECT_EQ(testsupport::mdirfree(image), 730112 - (long long)(song.size() + 1023) / 1024 * 1024);
}

} // namespace
