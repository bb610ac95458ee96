// Disk images checked against mtools and dosfstools: what is made here they
// read and find sound, and what they make is read and changed here.
#include "fatdisk/disk.h"
#include "testfiles.h"

#include "testsupport/disktools.h"
#include "testsupport/tempdir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::disktool;
using testsupport::disktools;

using fatdisktests::pattern;
using fatdisktests::when;

// It has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave only the helper and the test would go on. The do/while (0) makes it one
// statement that takes a semicolon.
#define NEED_DISK_TOOLS()                                         \
    do {                                                          \
        if (const char* missing = testsupport::missingdisktool()) \
            GTEST_SKIP() << missing;                              \
    } while (0)

TEST(DiskTools, NewImagesPassFsckAndList)
{
    NEED_DISK_TOOLS();
    testsupport::TempDir dir;
    // The free space is the image size less the sectors in front of the data. 720 KB: 737280 - 14
    // * 512 = 730112, for the boot sector, two FATs of 3 sectors and a root directory of 7. 1440
    // KB: 1474560 - 33 * 512 = 1457664, for 1 + 2 * 9 + 14.
    for (auto [format, free] : {std::pair{fatdisk::Format::dd720, 730112ll}, {fatdisk::Format::hd1440, 1457664ll}}) {
        const std::string image = dir.write("new.img", fatdisk::blankimage(format, "My Songs", 0xCAFE1234));
        EXPECT_EQ(testsupport::fsckproblems(image), "");
        const testsupport::Ran listed = disktool(disktools().mdir, {"-i", image, "::"});
        EXPECT_EQ(listed.status, 0) << listed.err;
        // The label goes in as "My Songs" and must be stored in capitals; mdir prints the serial
        // number as two halves of four hex digits.
        EXPECT_NE(listed.out.find("Volume in drive : is MY SONGS"), std::string::npos) << listed.out;
        EXPECT_NE(listed.out.find("Serial Number is CAFE-1234"), std::string::npos) << listed.out;
        EXPECT_EQ(testsupport::mdirfree(image), free);
    }
}

TEST(DiskTools, FilesAddedHereComeBackThroughMcopy)
{
    NEED_DISK_TOOLS();
    testsupport::TempDir dir;
    for (auto format : {fatdisk::Format::dd720, fatdisk::Format::hd1440}) {
        fatdisk::Disk d;
        ASSERT_EQ(d.load(fatdisk::blankimage(format)), "");
        // The sizes reach the edge cases: no bytes and so no clusters, one byte past two 512-byte
        // sectors, a long chain of clusters, and a name without an extension.
        const std::vector<fatdisk::NewFile> files = {
            {"EMPTY.SNG", {}}, {"ODETOJOY.SNG", pattern(1025, 1)}, {"BIG.SNG", pattern(600000, 2)}, {"README", pattern(3, 3)}};
        ASSERT_EQ(d.add(files, when, false), "");
        const std::string image = dir.write("disk.img", d.bytes());
        EXPECT_EQ(testsupport::fsckproblems(image), "");
        EXPECT_EQ(testsupport::mdirfree(image), (long long)d.freebytes());
        for (const auto& f : files) {
            const std::string out = dir.file("out");
            // With -n, mcopy overwrites "out", left there by the file before, without asking.
            const testsupport::Ran copied = disktool(disktools().mcopy, {"-n", "-i", image, "::" + f.name, out});
            ASSERT_EQ(copied.status, 0) << copied.err;
            EXPECT_EQ(testsupport::TempDir::read(out), f.bytes) << f.name;
        }
        // Removal frees the space, as fsck.fat and mdir see it.
        ASSERT_EQ(d.remove({"BIG.SNG", "README"}), "");
        dir.write("disk.img", d.bytes());
        EXPECT_EQ(testsupport::fsckproblems(image), "");
        // EMPTY.SNG and ODETOJOY.SNG remain. The empty one holds no clusters, so just the
        // footprint of the 1025 bytes may be missing from the capacity.
        EXPECT_EQ(testsupport::mdirfree(image), (long long)fatdisk::capacity(format) - (long long)d.footprint(1025));
        const testsupport::Ran listed = disktool(disktools().mdir, {"-i", image, "::"});
        EXPECT_EQ(listed.out.find("BIG"), std::string::npos) << listed.out;
        // mdir prints name and extension in columns, without the dot.
        EXPECT_NE(listed.out.find("ODETOJOY SNG"), std::string::npos) << listed.out;
    }
}

// Images made by mformat and mkfs.fat, with long names and a folder put on
// them by mcopy and mmd: read, changed here, and still sound.
TEST(DiskTools, ImagesOfOtherToolsAreReadAndChanged)
{
    NEED_DISK_TOOLS();
    testsupport::TempDir dir;
    const std::string image = dir.file("made.img");
    struct Case {
        const char* what;
        std::vector<std::string> make; // the tool and its arguments
        int fatbits;
        std::size_t size;
    };
    const std::string& mformat = disktools().mformat;
    const std::string& mkfs = disktools().mkfs;
    // mkfs.fat counts the size after the image name in blocks of 1024 bytes, so 16384 gives
    // 16777216 bytes. The last two cases go beyond floppies: 16-bit FAT entries, and sectors of
    // 2048 bytes, which catch code that takes 512 for granted.
    const Case cases[] = {
        {"mformat -f 720", {mformat, "-C", "-f", "720", "-i", image, "::"}, 12, 737280},
        {"mformat -f 1440", {mformat, "-C", "-f", "1440", "-i", image, "::"}, 12, 1474560},
        {"mkfs.fat -C 720", {mkfs, "-C", image, "720"}, 12, 737280},
        {"mkfs.fat -C 1440", {mkfs, "-C", image, "1440"}, 12, 1474560},
        {"mkfs.fat -F 16 -C 16384", {mkfs, "-F", "16", "-C", image, "16384"}, 16, 16777216},
        {"mkfs.fat -F 12 -C -S 2048", {mkfs, "-F", "12", "-S", "2048", "-C", image, "4096"}, 12, 4194304},
    };
    const std::string odetojoy = dir.write("Ode to Joy.sng", pattern(5000, 4));
    const std::string shortname = dir.write("short.sng", pattern(700, 5));
    const std::string big = dir.write("BIG.SNG", pattern(300000, 6));
    for (const Case& c : cases) {
        // mkfs.fat -C refuses a file that exists already, so the image of the case before must go.
        // On the first pass there is nothing to remove, which is no error.
        std::filesystem::remove(image);
        const testsupport::Ran made = disktool(c.make[0], std::vector<std::string>(c.make.begin() + 1, c.make.end()));
        ASSERT_EQ(made.status, 0) << c.what << ": " << made.err;
        ASSERT_EQ(disktool(disktools().mcopy, {"-i", image, odetojoy, shortname, big, "::"}).status, 0) << c.what;
        ASSERT_EQ(disktool(disktools().mmd, {"-i", image, "::Folder"}).status, 0) << c.what;

        fatdisk::Disk d;
        ASSERT_EQ(d.load(testsupport::TempDir::read(image)), "") << c.what;
        EXPECT_EQ(d.layout().fatbits, c.fatbits) << c.what;
        EXPECT_EQ(d.layout().imagebytes(), c.size) << c.what;
        EXPECT_EQ((long long)d.freebytes(), testsupport::mdirfree(image)) << c.what;
        const fatdisk::File* ode = d.find("Ode to Joy.sng");
        ASSERT_NE(ode, nullptr) << c.what;
        // The 8.3 name is the one mcopy made: the first six characters without the spaces, then a
        // number. The file was found by its long name, so both names must lead to one entry.
        EXPECT_EQ(ode->name, "ODETOJ~1.SNG");
        EXPECT_EQ(ode->longname, "Ode to Joy.sng");
        EXPECT_EQ(d.find("SHORT.SNG")->longname, "short.sng");
        const fatdisk::File* folder = d.find("FOLDER");
        ASSERT_NE(folder, nullptr) << c.what;
        EXPECT_TRUE(folder->directory);
        Bytes got;
        ASSERT_EQ(d.read(*ode, got), "");
        EXPECT_EQ(got, pattern(5000, 4)) << c.what;
        ASSERT_EQ(d.read(*d.find("BIG.SNG"), got), "");
        EXPECT_EQ(got, pattern(300000, 6)) << c.what;

        // Removing a file takes its long-name entries too; fsck.fat would
        // find them left over.
        ASSERT_EQ(d.remove({"Ode to Joy.sng"}), "") << c.what;
        // Here `true` lets an addition take the place of a file with the same name: BIG.SNG
        // shrinks from 300000 to 9000 bytes. Old clusters that stayed allocated would show up in
        // fsck.fat as belonging to no file.
        ASSERT_EQ(d.add({{"NEW.SNG", pattern(4000, 7)}, {"BIG.SNG", pattern(9000, 8)}}, when, true), "") << c.what;
        dir.write("made.img", d.bytes());
        EXPECT_EQ(testsupport::fsckproblems(image), "") << c.what;
        const testsupport::Ran listed = disktool(disktools().mdir, {"-i", image, "::"});
        EXPECT_EQ(listed.out.find("Ode to Joy"), std::string::npos) << c.what << listed.out;
        EXPECT_EQ((long long)d.freebytes(), testsupport::mdirfree(image)) << c.what;
        for (auto [name, bytes] : {std::pair{"NEW.SNG", pattern(4000, 7)}, {"BIG.SNG", pattern(9000, 8)}}) {
            const std::string out = dir.file("out");
            ASSERT_EQ(disktool(disktools().mcopy, {"-n", "-i", image, std::string("::") + name, out}).status, 0);
            EXPECT_EQ(testsupport::TempDir::read(out), bytes) << c.what << " " << name;
        }
    }
}

} // namespace
