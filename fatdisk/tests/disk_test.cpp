// Floppy disk images in memory: new disks, files in and out, refusals that
// leave the disk as it was, and damaged images.
#include "fatdisk/disk.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using fatdisk::Disk;
using fatdisk::Format;

using fatdisktests::pattern;
using fatdisktests::when;

// Loads an image that is meant to be good. A failure is recorded with EXPECT because the ASSERT
// macros return without a value and cannot be used in a function that returns one.
Disk loaded(Bytes bytes)
{
    Disk d;
    const std::string why = d.load(std::move(bytes));
    EXPECT_EQ(why, "");
    return d;
}

// Checks a new disk through its raw bytes and again through load(), so blankimage(), the layout
// reader and capacity() have to agree with one another.
TEST(Disk, BlankDisksOfBothSizes)
{
    struct Case {
        Format format;
        std::size_t size, free;
        std::uint32_t clustersectors, rootentries, tracksectors;
        std::uint8_t media;
    };
    // The free sizes follow from the layout. For 720 KB, 1 boot sector, 6 of FATs and 7 of root
    // directory leave 1,426 sectors, or 713 clusters of 1,024 bytes: 730,112.
    for (const Case& c : {Case{Format::dd720, 737280, 730112, 2, 112, 9, 0xF9},
                          Case{Format::hd1440, 1474560, 1457664, 1, 224, 18, 0xF0}}) {
        const Bytes image = fatdisk::blankimage(c.format, "my songs", 0x12345678);
        ASSERT_EQ(image.size(), c.size);
        EXPECT_EQ(image[510], 0x55);
        EXPECT_EQ(image[511], 0xAA);
        EXPECT_NE(std::string(image.begin(), image.begin() + 512).find("not bootable"), std::string::npos);
        const Disk d = loaded(image);
        EXPECT_EQ(d.layout().fatbits, 12);
        EXPECT_EQ(d.layout().sectorsize, 512u);
        EXPECT_EQ(d.layout().clustersectors, c.clustersectors);
        EXPECT_EQ(d.layout().rootentries, c.rootentries);
        EXPECT_EQ(d.layout().tracksectors, c.tracksectors);
        EXPECT_EQ(d.layout().heads, 2u);
        EXPECT_EQ(d.layout().fatcount, 2u);
        EXPECT_EQ(d.layout().media, c.media);
        EXPECT_EQ(d.freebytes(), c.free);
        EXPECT_EQ(fatdisk::capacity(c.format), c.free);
        // The label was given in lower case and comes back in upper case.
        EXPECT_EQ(d.label(), "MY SONGS");
        EXPECT_TRUE(d.files().empty());
    }
    EXPECT_EQ(loaded(fatdisk::blankimage(Format::dd720)).label(), "");
}

// Takes files through adding, finding, reading and removing, with sizes chosen around the
// 1,024-byte cluster.
TEST(Disk, FilesGoInAndComeBack)
{
    Disk d = loaded(fatdisk::blankimage(Format::dd720));
    const std::vector<fatdisk::NewFile> files = {
        {"EMPTY.SNG", {}}, {"ONE", pattern(1, 1)}, {"ODETOJOY.SNG", pattern(1025, 2)}, {"BIG.SNG", pattern(300000, 3)}};
    ASSERT_EQ(d.add(files, when, false), "");
    ASSERT_EQ(d.files().size(), files.size());
    // Room goes in whole clusters: the empty file takes none, 1 byte takes 1,024, 1,025 bytes take
    // 2,048 and 300,000 bytes take 293 clusters, or 300,032.
    EXPECT_EQ(d.freebytes(), 730112u - 0 - 1024 - 2048 - 300032);
    for (const auto& n : files) {
        const fatdisk::File* f = d.find(n.name);
        // ASSERT rather than EXPECT, since the lines below dereference the pointer.
        ASSERT_NE(f, nullptr) << n.name;
        EXPECT_EQ(f->size, n.bytes.size());
        EXPECT_EQ(f->stamp.year, 2024);
        EXPECT_EQ(f->stamp.minute, 45);
        EXPECT_EQ(f->stamp.second, 30);
        Bytes got;
        ASSERT_EQ(d.read(*f, got), "");
        EXPECT_EQ(got, n.bytes) << n.name;
    }
    // The file was stored in upper case, so this lookup shows that case is ignored.
    EXPECT_NE(d.find("odetojoy.sng"), nullptr);

    ASSERT_EQ(d.remove({"odetojoy.sng", "BIG.SNG"}), "");
    EXPECT_EQ(d.find("ODETOJOY.SNG"), nullptr);
    // Only ONE still holds a cluster; EMPTY.SNG is listed but takes no room.
    EXPECT_EQ(d.freebytes(), 730112u - 1024);
    // The freed entries and clusters are used again.
    ASSERT_EQ(d.add({{"AGAIN.SNG", pattern(5000, 4)}}, when, false), "");
    // EMPTY.SNG, ONE and AGAIN.SNG.
    EXPECT_EQ(d.files().size(), 3u);
    Bytes got;
    ASSERT_EQ(d.read(*d.find("AGAIN.SNG"), got), "");
    EXPECT_EQ(got, pattern(5000, 4));
}

// Every refusal names what is wrong and leaves every byte as it was.
TEST(Disk, RefusalsLeaveTheDiskAsItWas)
{
    // HERE.SNG takes 684 of the 713 clusters, which leaves 29, or 29,696 bytes, and one of the 112
    // root entries. The messages expected below depend on these numbers.
    Disk base = loaded(fatdisk::blankimage(Format::dd720));
    ASSERT_EQ(base.add({{"HERE.SNG", pattern(700000, 5)}}, when, false), "");
    std::vector<fatdisk::NewFile> fullroot;
    // Empty files need no clusters, so this list can only fail for want of root entries: 112 are
    // asked for and 111 are left.
    for (int i = 0; i < 112; ++i)
        fullroot.push_back({"F" + std::to_string(i) + ".SNG", {}});
    struct Case {
        const char* what;
        std::vector<fatdisk::NewFile> files;
        bool replace;
        std::string message;
    };
    // Each message is matched as a part of the result. In the replacing case the old file's room
    // counts as free, so the limit is the whole 730,112 bytes, and 730,113 bytes need one cluster
    // too many. Where a good file comes before a bad one, as with A.SNG before HERE.SNG, the good
    // one must not be added either.
    const Case cases[] = {
        {"no room", {{"A.SNG", pattern(20000, 6)}, {"B.SNG", pattern(20000, 7)}}, false,
         "not enough room on the disk: the files need 40,960 bytes and 29,696 are free"},
        {"no room for one", {{"A.SNG", pattern(29697, 6)}}, false,
         "not enough room on the disk: A.SNG needs 30,720 bytes and 29,696 are free"},
        {"no room when replacing", {{"HERE.SNG", pattern(730113, 6)}}, true, "needs 731,136 bytes and 730,112 are free"},
        {"name on the disk", {{"A.SNG", {}}, {"HERE.SNG", {}}}, false, "HERE.SNG is already on the disk"},
        {"root full", fullroot, false, "the root directory is full: it has room for 111 more files, not 112"},
        {"not a DOS name", {{"a.sng", {}}}, false, "a.sng is not a DOS 8.3 name"},
        {"given twice", {{"A.SNG", {}}, {"A.SNG", {}}}, false, "A.SNG is given twice"},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one wrongly accepted change cannot affect the next.
        Disk d = base;
        // The streamed text is evaluated only when the expectation fails, so add() normally runs
        // once here.
        EXPECT_EQ(d.add(c.files, when, c.replace).find(c.message) != std::string::npos, true)
            << c.what << ": " << d.add(c.files, when, c.replace);
        EXPECT_EQ(d.bytes(), base.bytes()) << c.what;
    }
    Disk d = base;
    // HERE.SNG does exist, but the two missing names must keep it from being removed. Both are
    // named in the one message.
    EXPECT_EQ(d.remove({"HERE.SNG", "GONE.SNG", "LOST"}), "no files GONE.SNG, LOST on the disk");
    EXPECT_EQ(d.bytes(), base.bytes());
}

// A replacement may use the clusters of the file it replaces, even when the free room alone would
// be too small.
TEST(Disk, ReplacingUsesTheOldFilesRoom)
{
    Disk d = loaded(fatdisk::blankimage(Format::dd720));
    ASSERT_EQ(d.add({{"SONG.SNG", pattern(700000, 8)}, {"KEEP.SNG", pattern(10, 9)}}, when, false), "");
    // The new file needs 704 clusters. Only 28 are free, but the old file's 684 bring that to 712.
    ASSERT_EQ(d.add({{"SONG.SNG", pattern(720000, 10)}}, when, true), "");
    ASSERT_EQ(d.files().size(), 2u);
    Bytes got;
    ASSERT_EQ(d.read(*d.find("SONG.SNG"), got), "");
    EXPECT_EQ(got, pattern(720000, 10));
    // The neighbour is read back to show that the reused clusters did not run over it.
    ASSERT_EQ(d.read(*d.find("KEEP.SNG"), got), "");
    EXPECT_EQ(got, pattern(10, 9));
    EXPECT_EQ(d.freebytes(), 730112u - 720896 - 1024);
}

// A 720 KB disk with one file of three clusters (2, 3, 4) in root entry 0.
Bytes onefile()
{
    Disk d = loaded(fatdisk::blankimage(Format::dd720));
    // OTHER.SNG takes cluster 5 and root entry 1; the cases about shared clusters and equal names
    // need this second file.
    EXPECT_EQ(d.add({{"SONG.SNG", pattern(3000, 11)}, {"OTHER.SNG", pattern(100, 12)}}, when, false), "");
    return d.bytes();
}

// Applies one kind of damage at a time to a good image and checks that load() refuses it with a
// message naming that damage. The offsets hold only for the 720 KB layout that onefile() returns.
TEST(Disk, DamagedImagesSayWhatIsWrong)
{
    constexpr std::size_t fat = 512;      // the first FAT (12 bits an entry)
    constexpr std::size_t root = 7 * 512; // after the boot sector and two FATs of 3 sectors
    auto put16 = [](Bytes& b, std::size_t at, unsigned v) {
        b[at] = std::uint8_t(v);
        b[at + 1] = std::uint8_t(v >> 8);
    };
    // Sets the first FAT's 12-bit entry for a cluster.
    auto setentry = [](Bytes& b, unsigned cluster, unsigned value) {
        // Finds the byte pair as fatentry() does: cluster 3 starts at byte 4 of the FAT, in the
        // high 12 bits of the pair. The second FAT is left alone, so the two copies differ after
        // this.
        const std::size_t at = fat + cluster * 3 / 2;
        unsigned pair = b[at] | b[at + 1] << 8;
        // The value is not masked, so callers must pass at most 12 bits; more would spill into the
        // neighbouring entry.
        pair = cluster & 1 ? (pair & 0x000F) | value << 4 : (pair & 0xF000) | value;
        b[at] = std::uint8_t(pair);
        b[at + 1] = std::uint8_t(pair >> 8);
    };
    // Moves OTHER.SNG (root entry 1) to entry 2 and gives it a long name in entry 1.
    auto longname = [](Bytes& b, const std::string& name) {
        // The copy has to come first: the checksum is taken from the entry's new place, and the
        // old place is then cleared for the long name.
        std::copy(b.begin() + root + 32, b.begin() + root + 64, b.begin() + root + 64);
        std::uint8_t sum = 0;
        // Rotates the sum right by one bit and adds the next of the 11 bytes of the short name.
        // This checksum ties a long-name entry to the short entry after it.
        for (std::size_t i = 0; i < 11; ++i)
            sum = std::uint8_t(((sum & 1) << 7) + (sum >> 1) + b[root + 64 + i]);
        std::fill(b.begin() + root + 32, b.begin() + root + 64, 0);
        b[root + 32] = 0x41; // the last part, and the first
        // Attribute 0x0F marks the entry as part of a long name rather than a file.
        b[root + 32 + 11] = 0x0F;
        b[root + 32 + 13] = sum;
        // One entry holds 13 UTF-16 units, split into runs of 5, 6 and 2 around the other fields.
        // A longer name would be cut off here.
        static const std::size_t places[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
        for (std::size_t i = 0; i < 13; ++i) {
            // The name is followed by one zero unit and then 0xFFFF as filler: "Song.sng" fills
            // units 0 to 7, unit 8 is zero and units 9 to 12 are filler.
            const unsigned unit = i < name.size() ? std::uint8_t(name[i]) : i == name.size() ? 0 : 0xFFFF;
            b[root + 32 + places[i]] = std::uint8_t(unit);
            b[root + 32 + places[i] + 1] = std::uint8_t(unit >> 8);
        }
    };
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        std::string message;
    };
    // Boot sector cases come first, then chains, then names. With FATs of 1 sector the tables and
    // root shrink to 10 sectors, which leaves 715 clusters needing 717 entries, while the sector
    // holds 341. With 800 sectors each, the two FATs alone exceed the disk's 1,440. SONG.SNG's
    // three clusters hold 3,072 bytes, so a size of 3,073 is the smallest that is too large.
    const Case cases[] = {
        {"too short", [](Bytes& b) { b.resize(300); }, "the image has 300 bytes, fewer than a boot sector"},
        {"cut short", [](Bytes& b) { b.resize(368640); }, "the image has 368,640 bytes but its boot sector describes 737,280"},
        {"no signature", [](Bytes& b) { b[511] = 0; }, "does not end in the signature 55 AA"},
        {"sector size", [&](Bytes& b) { put16(b, 11, 500); }, "the boot sector gives 500 bytes per sector"},
        {"no sector size", [&](Bytes& b) { put16(b, 11, 0); }, "the boot sector gives 0 bytes per sector"},
        {"cluster size", [](Bytes& b) { b[13] = 3; }, "3 sectors per cluster"},
        {"no reserved sectors", [&](Bytes& b) { put16(b, 14, 0); }, "no reserved sectors"},
        {"no FATs", [](Bytes& b) { b[16] = 0; }, "no file allocation tables"},
        {"media byte", [](Bytes& b) { b[21] = 0x12; }, "media byte 12 is not a disk's"},
        {"no FAT sectors", [&](Bytes& b) { put16(b, 22, 0); }, "no sectors for the file allocation table"},
        {"no root entries", [&](Bytes& b) { put16(b, 17, 0); }, "no root directory entries"},
        {"no sectors", [&](Bytes& b) { put16(b, 19, 0); }, "no sectors on the disk"},
        {"too many sectors", [&](Bytes& b) { put16(b, 19, 2880); }, "describes 1,474,560"},
        {"FAT too small", [&](Bytes& b) { put16(b, 22, 1); }, "the file allocation table (1 sector) is too small for the 715 clusters"},
        {"tables fill the disk", [&](Bytes& b) { put16(b, 22, 800); }, "leave no room for data"},
        {"looping chain", [&](Bytes& b) { setentry(b, 4, 2); }, "file SONG.SNG's cluster chain runs in a loop at cluster 2"},
        {"cluster out of range", [&](Bytes& b) { setentry(b, 3, 900); }, "reaches cluster 900, outside the disk's clusters 2 to 714"},
        {"reserved cluster", [&](Bytes& b) { setentry(b, 3, 1); }, "reaches cluster 1, outside"},
        {"first cluster out of range", [&](Bytes& b) { put16(b, root + 26, 715); }, "file SONG.SNG starts at cluster 715, outside"},
        {"free cluster in chain", [&](Bytes& b) { setentry(b, 3, 0); }, "reaches cluster 3, which the allocation table marks free"},
        {"bad cluster in chain", [&](Bytes& b) { setentry(b, 3, 0xFF7); }, "marks bad"},
        {"size past the chain", [&](Bytes& b) { put16(b, root + 28, 3073); }, "file SONG.SNG has 3,073 bytes, more than its clusters hold (3,072)"},
        {"size past the disk", [&](Bytes& b) { b[root + 31] = 0xFF; }, "more than its clusters hold"},
        {"shared clusters", [&](Bytes& b) { put16(b, root + 32 + 26, 3); }, "file OTHER.SNG shares cluster 3 with SONG.SNG"},
        {"size without clusters", [&](Bytes& b) { put16(b, root + 26, 0); }, "file SONG.SNG has 3,000 bytes but no clusters"},
        // A name twice would list a file that cannot be found, got or removed.
        {"a name twice", [](Bytes& b) { std::copy(b.begin() + root, b.begin() + root + 11, b.begin() + root + 32); },
         "the root directory holds two entries named SONG.SNG"},
        {"no name twice",
         [](Bytes& b) {
             // Both files get names of 11 blanks, so the equal names have no text to quote and the
             // message needs its own wording.
             std::fill_n(b.begin() + root, 11, ' ');
             std::fill_n(b.begin() + root + 32, 11, ' ');
         },
         "the root directory holds two entries without a name"},
        {"a name twice in lower case", [](Bytes& b) { std::copy_n("song    sng", 11, b.begin() + root + 32); },
         "the root directory holds two entries named song.sng (the other is SONG.SNG)"},
        {"a long name of another file", [&](Bytes& b) { longname(b, "Song.sng"); },
         "the root directory holds two entries named Song.sng (the other is SONG.SNG)"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so the damage does not add up.
        Bytes b = onefile();
        c.damage(b);
        Disk d;
        const std::string why = d.load(b);
        EXPECT_NE(why.find(c.message), std::string::npos) << c.what << ": " << why;
        // A refused image must leave nothing behind, not even the files listed before the damage
        // was met.
        EXPECT_TRUE(d.files().empty()) << c.what;
        EXPECT_TRUE(d.bytes().empty()) << c.what;
    }
}

// Covers both sides of the first comma, and 812,345 shows that six digits get no comma in front.
TEST(Disk, Grouped)
{
    EXPECT_EQ(fatdisk::grouped(0), "0");
    EXPECT_EQ(fatdisk::grouped(999), "999");
    EXPECT_EQ(fatdisk::grouped(1000), "1,000");
    EXPECT_EQ(fatdisk::grouped(812345), "812,345");
    EXPECT_EQ(fatdisk::grouped(1474560), "1,474,560");
}

} // namespace
