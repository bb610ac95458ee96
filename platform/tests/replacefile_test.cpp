#include "platform/replacefile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "testsupport/tempdir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::TempDir;

std::string contents(const std::string& path)
{
    auto bytes = TempDir::read(path);
    return std::string(bytes.begin(), bytes.end());
}

bool writeall(platform::ReplacingFile& out, const std::string& text)
{
    return std::fwrite(text.data(), 1, text.size(), out.stream()) == text.size();
}

TEST(ReplacingFile, NewFileAppearsOnCommit)
{
    TempDir dir;
    std::string target = dir.file("new.sng");
    platform::ReplacingFile out;
    ASSERT_TRUE(out.open(target.c_str()));
    ASSERT_TRUE(writeall(out, "new"));
    EXPECT_FALSE(fs::exists(target)); // nothing under the target's name yet
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(contents(target), "new");
    EXPECT_EQ(dir.names(), std::set<std::string>{"new.sng"});
}

TEST(ReplacingFile, OldFileStaysUntilCommit)
{
    TempDir dir;
    std::string target = dir.write("old.sng", std::string("old contents"));
    platform::ReplacingFile out;
    ASSERT_TRUE(out.open(target.c_str()));
    ASSERT_TRUE(writeall(out, "replaced"));
    EXPECT_EQ(contents(target), "old contents");
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(contents(target), "replaced");
    EXPECT_EQ(dir.names(), std::set<std::string>{"old.sng"});
}

TEST(ReplacingFile, AbandonLeavesTargetAsItWas)
{
    TempDir dir;
    std::string target = dir.write("keep.sng", std::string("precious"));
    {
        platform::ReplacingFile out;
        ASSERT_TRUE(out.open(target.c_str()));
        ASSERT_TRUE(writeall(out, "garbage"));
        out.abandon();
    }
    {
        // Going out of scope without a commit abandons as well.
        platform::ReplacingFile out;
        ASSERT_TRUE(out.open(target.c_str()));
        ASSERT_TRUE(writeall(out, "garbage"));
    }
    EXPECT_EQ(contents(target), "precious");
    EXPECT_EQ(dir.names(), std::set<std::string>{"keep.sng"});
}

#ifdef _WIN32
const char* const nulldevice = "NUL";
#else
const char* const nulldevice = "/dev/null";
#endif

TEST(ReplacingFile, DeviceIsWrittenDirectly)
{
    platform::ReplacingFile out;
    ASSERT_TRUE(out.open(nulldevice));
    ASSERT_TRUE(writeall(out, "into nothing"));
    ASSERT_TRUE(out.commit());
}

TEST(ReplacingFile, FailuresCarryTheSystemsReason)
{
    TempDir dir;
    dir.write("plain", std::string("x"));
    struct Case {
        const char* what;
        std::string target;
        int error;
    } cases[] = {
        {"missing directory", dir.file("missing/x.sng"), ENOENT},
        {"a directory as the target", dir.path().string(), EISDIR},
        {"empty name", "", ENOENT},
#ifndef _WIN32
        {"a file used as a directory", dir.file("plain/x.sng"), ENOTDIR},
#endif
    };
    for (const Case& c : cases) {
        platform::ReplacingFile out;
        EXPECT_FALSE(out.open(c.target.c_str())) << c.what;
        EXPECT_EQ(out.error(), c.error) << c.what << ": " << std::strerror(out.error());
        EXPECT_EQ(out.stream(), nullptr) << c.what;
    }
    EXPECT_EQ(dir.names(), std::set<std::string>{"plain"});
}

#ifndef _WIN32
// Permissions and symbolic links, as POSIX systems have them.

unsigned modeof(const std::string& path)
{
    struct stat st;
    EXPECT_EQ(stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

// Sets the umask for the life of the object.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(umask(mask)) {}
    ~Umask() { umask(old_); }

private:
    mode_t old_;
};

TEST(ReplacingFile, NewFileGetsPlainPermissions)
{
    for (mode_t mask : {mode_t(022), mode_t(027), mode_t(0)}) {
        TempDir dir;
        Umask um(mask);
        std::string target = dir.file("new.sng");
        platform::ReplacingFile out;
        ASSERT_TRUE(out.open(target.c_str()));
        ASSERT_TRUE(out.commit());
        EXPECT_EQ(modeof(target), 0666u & ~unsigned(mask)) << "umask " << std::oct << mask;
    }
}

TEST(ReplacingFile, ReplacedFileKeepsItsPermissions)
{
    TempDir dir;
    std::string target = dir.write("old.sng", std::string("old contents"));
    ASSERT_EQ(chmod(target.c_str(), 0604), 0);
    platform::ReplacingFile out;
    ASSERT_TRUE(out.open(target.c_str()));
    ASSERT_TRUE(writeall(out, "replaced"));
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(modeof(target), 0604u);
}

TEST(ReplacingFile, TemporaryFileIsPrivate)
{
    TempDir dir;
    std::string target = dir.file("x.sng");
    platform::ReplacingFile out;
    ASSERT_TRUE(out.open(target.c_str()));
    auto entries = dir.names();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(modeof(dir.file(*entries.begin())), 0600u);
}

TEST(ReplacingFile, SymbolicLinkIsFollowed)
{
    TempDir dir;
    fs::create_directory(dir.path() / "real");
    std::string real = dir.write("real/song.sng", std::string("old"));
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    std::string link = dir.file("link.sng");
    fs::create_symlink("real/song.sng", link); // relative to the link's directory

    platform::ReplacingFile out;
    ASSERT_TRUE(out.open(link.c_str()));
    ASSERT_TRUE(writeall(out, "new"));
    ASSERT_TRUE(out.commit());

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::read_symlink(link), fs::path("real/song.sng"));
    EXPECT_EQ(contents(real), "new");
    EXPECT_EQ(modeof(real), 0640u);
    EXPECT_EQ(dir.names("real"), std::set<std::string>{"song.sng"});
}

TEST(ReplacingFile, DanglingLinkCreatesTheFileItNames)
{
    TempDir dir;
    std::string link = dir.file("link.sng");
    fs::create_symlink(dir.file("made.sng"), link); // absolute

    platform::ReplacingFile out;
    ASSERT_TRUE(out.open(link.c_str()));
    ASSERT_TRUE(writeall(out, "made"));
    ASSERT_TRUE(out.commit());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(dir.file("made.sng")), "made");
}

TEST(ReplacingFile, LinkLoopFails)
{
    TempDir dir;
    fs::create_symlink("b", dir.file("a"));
    fs::create_symlink("a", dir.file("b"));
    platform::ReplacingFile out;
    EXPECT_FALSE(out.open(dir.file("a").c_str()));
    EXPECT_EQ(out.error(), ELOOP);
}
#endif

} // namespace
