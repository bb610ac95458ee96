// tunepack --disk IMAGE: the song files made go onto a floppy disk image
// too, under their DOS names, all of them or none.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fatdisk/disk.h"
#include "testsupport/disktools.h"
#include "programs.h"
#include "testsupport/process.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"

namespace {

using testsupport::Bytes;
using testsupport::Ran;
using testsupport::TempDir;

using apptests::song;
using apptests::tunepack;

fatdisk::Disk image(const TempDir& dir, const std::string& name)
{
    fatdisk::Disk d;
    EXPECT_EQ(d.load(TempDir::read(dir.file(name))), "") << name;
    return d;
}

// The bytes of a file on the disk; empty when it is not there.
Bytes ondisk(const fatdisk::Disk& d, const std::string& name)
{
    Bytes b;
    if (const fatdisk::File* f = d.find(name)) {
        EXPECT_EQ(d.read(*f, b), "");
    }
    return b;
}

TEST(Disk, EachFormPutsItsSongFilesOnTheImage)
{
    TempDir dir;
    dir.write("Ode to Joy.mid", song("Ode", 60));
    dir.write("second.mid", song("Second", 62));
    dir.write("Greatest hits 1.mid", song("Hit", 64));
    dir.write("Greatest hits 2.mid", song("Hit", 65));

    // The two-file form: a new 720 KB disk.
    Ran r = tunepack(dir, {"-q", "Ode to Joy.mid", "My Ode.sng", "--disk", "songs.img"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(TempDir::read(dir.file("songs.img")).size(), 737280u);
    EXPECT_EQ(ondisk(image(dir, "songs.img"), "MYODE.SNG"), TempDir::read(dir.file("My Ode.sng")));

    // A set; the name on the disk is .SNG whatever the file is called.
    r = tunepack(dir, {"-q", "--disk", "songs.img", "-o", "set.bin", "Ode to Joy.mid", "second.mid"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ondisk(image(dir, "songs.img"), "SET.SNG"), TempDir::read(dir.file("set.bin")));

    // -d: each file under -d's name made an 8.3 name, clashes numbered.
    for (bool dos : {false, true}) {
        std::vector<std::string> args = {"-q", "-d", "out", "--disk", "each.img", "Ode to Joy.mid", "Greatest hits 1.mid",
                                         "Greatest hits 2.mid"};
        if (dos)
            args.push_back("--dos-names");
        r = tunepack(dir, args);
        ASSERT_EQ(r.status, 0) << r.err;
        const fatdisk::Disk d = image(dir, "each.img");
        EXPECT_EQ(d.files().size(), 3u);
        EXPECT_EQ(ondisk(d, "ODETOJOY.SNG"), TempDir::read(dir.file(dos ? "out/ODETOJOY.SNG" : "out/Ode to Joy.sng")));
        EXPECT_EQ(ondisk(d, "GREATE~1.SNG"), TempDir::read(dir.file(dos ? "out/GREATE~1.SNG" : "out/Greatest hits 1.sng")));
        EXPECT_EQ(ondisk(d, "GREATE~2.SNG"), TempDir::read(dir.file(dos ? "out/GREATE~2.SNG" : "out/Greatest hits 2.sng")));
        EXPECT_FALSE(ondisk(d, "GREATE~2.SNG").empty());
    }

    // Converting again replaces the file on the disk; the rest stay.
    dir.write("Ode to Joy.mid", song("Ode", 70));
    r = tunepack(dir, {"-q", "Ode to Joy.mid", "My Ode.sng", "--disk", "songs.img"});
    ASSERT_EQ(r.status, 0) << r.err;
    const fatdisk::Disk d = image(dir, "songs.img");
    EXPECT_EQ(d.files().size(), 2u);
    EXPECT_EQ(ondisk(d, "MYODE.SNG"), TempDir::read(dir.file("My Ode.sng")));

    if (const char* missing = testsupport::missingdisktool())
        GTEST_SKIP() << missing;
    EXPECT_EQ(testsupport::fsckproblems(dir.file("songs.img")), "");
    EXPECT_EQ(testsupport::fsckproblems(dir.file("each.img")), "");
}

// A disk that cannot take the files stays exactly as it was, and says why;
// the song files themselves are written as without --disk.
TEST(Disk, AFailureLeavesTheImageAsItWas)
{
    TempDir dir;
    dir.write("a.mid", song("A", 60));
    dir.write("b.mid", song("B", 62));
    fatdisk::Disk full;
    ASSERT_EQ(full.load(fatdisk::blankimage(fatdisk::Format::dd720)), "");
    ASSERT_EQ(full.add({{"FILLER", Bytes(730112 - 1024)}}, {}, false), "");
    dir.write("full.img", full.bytes());
    Bytes damaged = fatdisk::blankimage(fatdisk::Format::dd720);
    damaged[12] = 0; // no bytes per sector
    dir.write("damaged.img", damaged);
    struct Case {
        std::vector<std::string> args;
        std::string image, message, written;
    };
    const Case cases[] = {
        {{"a.mid", "a.sng", "--disk", "full.img"}, "full.img",
         "error: cannot put the song file on full.img: not enough room on the disk: A.SNG needs", "a.sng"},
        {{"-d", "out", "a.mid", "b.mid", "--disk", "full.img"}, "full.img",
         "error: cannot put the song files on full.img: not enough room on the disk: the files need", "out/b.sng"},
        {{"-o", "set.sng", "a.mid", "b.mid", "--disk", "damaged.img"}, "damaged.img",
         "error: damaged.img is not a disk image that can be read: the boot sector gives 0 bytes per sector", "set.sng"},
    };
    for (const Case& c : cases) {
        const Bytes before = TempDir::read(dir.file(c.image));
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "-q");
        const Ran r = tunepack(dir, args);
        EXPECT_EQ(r.status, 1) << c.message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(TempDir::read(dir.file(c.image)), before) << c.message;
        EXPECT_FALSE(TempDir::read(dir.file(c.written)).empty()) << c.written;
    }
    const Ran r = tunepack(dir, {"--check", "a.mid", "--disk", "x.img"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--check writes nothing; it cannot be combined with --disk"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("x.img")));
}

} // namespace
