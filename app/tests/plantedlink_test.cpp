// A symbolic link that another user planted in a shared folder (sticky and
// writable by everyone, as /tmp) at the name the program is to write: it
// is not followed, by tunepack, sngdump -o or sng2mid, whoever runs them;
// the file it leads to stays as it was and nothing is written.
//
// Giving a link to another user, and running as one, needs root: skipped
// with a message otherwise, and on Windows, which has no such folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "testsupport/process.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

#ifndef _WIN32

const uid_t nobody = 65534, daemonuser = 1;

std::string text(const testsupport::Bytes& b)
{
    return std::string(b.begin(), b.end());
}

// dir/shared (mode 1777, root's) holds links to ../open/victim owned by
// `owner` under the names the programs are told to write; dir/open is a
// folder everyone may write (not sticky), so that any user could replace
// the victim's file there.
struct SharedFolder {
    TempDir dir;
    std::string victim;
    explicit SharedFolder(uid_t owner)
    {
        testsupport::Smf smf(1, 96);
        smf.track(testsupport::Track().trackname(0, "Planted").tempo(0, 500000).end());
        smf.track(testsupport::Track().noteon(0, 0, 60, 100).noteoff(96, 0, 60).end());
        dir.write("a.mid", smf.bytes());
        testsupport::run({TUNEPACK_EXE, {"-q", "a.mid", "ref.sng"}, dir.path().string()});
        fs::create_directory(dir.path() / "open");
        chmod(dir.file("open").c_str(), 0777);
        victim = dir.write("open/victim", std::string("the victim's file"));
        chmod(victim.c_str(), 0666);
        fs::create_directory(dir.path() / "shared");
        chmod(dir.file("shared").c_str(), 01777);
        for (const char* name : {"song.sng", "set.sng", "song.txt", "song.mid"}) {
            const std::string link = dir.file(std::string("shared/") + name);
            fs::create_symlink("../open/victim", link);
            EXPECT_EQ(lchown(link.c_str(), owner, owner), 0);
        }
    }
    std::set<std::string> names() const { return dir.names("shared"); }
};

TEST(PlantedLink, NoProgramFollowsAnotherUsersLinkInASharedFolder)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user (lchown) needs root";
    const std::string planted = ": a link owned by another user in a shared folder\n";
    struct Case {
        const char* program;
        std::vector<std::string> args;
        long user; // runs as this user; -1: root
        int status;
        std::string err;
    };
    const std::vector<Case> cases = {
        {TUNEPACK_EXE, {"-q", "a.mid", "shared/song.sng"}, -1, 1, "error: cannot write shared/song.sng" + planted},
        {TUNEPACK_EXE, {"-q", "-o", "shared/set.sng", "a.mid"}, -1, 1,
         "song 0: a.mid\nerror: cannot write shared/set.sng" + planted},
        {SNGDUMP_EXE, {"-o", "shared/song.txt", "ref.sng"}, -1, 2, "error: cannot write shared/song.txt" + planted},
        {SNG2MID_EXE, {"ref.sng", "shared/song.mid"}, -1, 1, "error: cannot write shared/song.mid" + planted},
        // Another user than the link's owner and the folder's.
        {TUNEPACK_EXE, {"-q", "a.mid", "shared/song.sng"}, nobody, 1, "error: cannot write shared/song.sng" + planted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back() + (c.user >= 0 ? " as another user" : " as root"));
        SharedFolder f(c.user >= 0 ? daemonuser : nobody);
        const std::set<std::string> before = f.names();
        testsupport::Run run(c.program, c.args, f.dir.path().string());
        run.user = c.user;
        run.group = c.user;
        const testsupport::Ran ran = testsupport::run(run);
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(ran.err, c.err);
        EXPECT_EQ(text(TempDir::read(f.victim)), "the victim's file");
        EXPECT_EQ(f.names(), before);
        EXPECT_EQ(f.dir.names("open"), std::set<std::string>{"victim"});
    }
}

TEST(PlantedLink, TheUsersOwnLinkInASharedFolderIsFollowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "running as another user (setuid) needs root";
    SharedFolder f(nobody);
    testsupport::Run run(TUNEPACK_EXE, {"-q", "a.mid", "shared/song.sng"}, f.dir.path().string());
    run.user = nobody;
    run.group = nobody;
    const testsupport::Ran ran = testsupport::run(run);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_TRUE(text(TempDir::read(f.victim)) == text(TempDir::read(f.dir.file("ref.sng"))));
    EXPECT_TRUE(fs::is_symlink(f.dir.file("shared/song.sng")));
}

#else

TEST(PlantedLink, NoProgramFollowsAnotherUsersLinkInASharedFolder)
{
    GTEST_SKIP() << "Windows has no sticky shared folders";
}

#endif

} // namespace
