#include "platform/replacefile.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "testsupport/tempdir.h"
#include "testsupport/wasmskip.h"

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

// A file made in memory: prepare() creates nothing (a missing folder is
// said at once), put() writes it whole and puts it in place, replacing an
// old file or making a new one, a device directly; later, for a run of many,
// the folder is put on the disk once.
TEST(ReplacingFile, PreparedThenPutInOneGo)
{
    TempDir dir;
    for (platform::Sync sync : {platform::Sync::now, platform::Sync::later}) {
        const std::string fresh = dir.file("new.sng");
        const std::string old = dir.write("old.sng", std::string("old contents"));
        for (const std::string& target : {fresh, old}) {
            const std::set<std::string> before = dir.names();
            platform::ReplacingFile out;
            ASSERT_TRUE(out.prepare(target.c_str())) << target;
            EXPECT_EQ(dir.names(), before) << target << ": nothing made yet";
            ASSERT_TRUE(out.put("put", 3, sync)) << target;
            EXPECT_EQ(contents(target), "put");
        }
        EXPECT_EQ(dir.names(), (std::set<std::string>{"new.sng", "old.sng"}));
        fs::remove(fresh);
    }
    EXPECT_EQ(platform::syncfolder(dir.path().u8string().c_str()), 0);

    platform::ReplacingFile device;
    ASSERT_TRUE(device.prepare(nulldevice));
    EXPECT_TRUE(device.put("into nothing", 12));

    platform::ReplacingFile nowhere;
    EXPECT_FALSE(nowhere.prepare(dir.file("missing/new.sng").c_str()));
    EXPECT_EQ(nowhere.error(), ENOENT);
    EXPECT_EQ(dir.names(), (std::set<std::string>{"old.sng"}));
#ifndef _WIN32
    EXPECT_EQ(platform::syncfolder(dir.file("missing").c_str()), ENOENT);
#endif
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

// A file made read-only to keep it is not replaced, as writing it in place
// would not be allowed either. Root may write every file, so there the test
// has nothing to show.
TEST(ReplacingFile, FileTheUserMayNotWriteIsRefused)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root may write every file";
    TempDir dir;
    std::string target = dir.write("keep.sng", std::string("precious"));
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    platform::ReplacingFile out;
    EXPECT_FALSE(out.open(target.c_str()));
    EXPECT_EQ(out.error(), EACCES);
    EXPECT_EQ(contents(target), "precious");
    EXPECT_EQ(dir.names(), std::set<std::string>{"keep.sng"});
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

// Links that another user may have planted in a shared folder (sticky,
// writable by everyone, as /tmp): followed only when they are the running
// user's own or the folder owner's. Giving a link another owner needs root.
TEST(ReplacingFile, LinkPlantedInASharedFolderIsRefused)
{
    TESTSUPPORT_SKIP_UNDER_WASM(owners);
    if (geteuid() != 0)
        GTEST_SKIP() << "giving a link to another user (lchown) needs root";
    const uid_t other = 65534, third = 1;
    struct Case {
        const char* what;
        mode_t folder;     // the shared folder's mode
        uid_t folderowner;
        uid_t linkowner;
        const char* target; // in the folder; "link" leads to ../victim, "dirlink" to ../realdir
        bool followed;
    } cases[] = {
        {"another user's link", 01777, 0, other, "link", false},
        {"another user's dangling link", 01777, 0, other, "dangling", false},
        {"another user's link to the folder", 01777, 0, other, "dirlink/song.sng", false},
        {"the user's own link", 01777, 0, 0, "link", true},
        {"the folder owner's link", 01777, other, other, "link", true},
        {"another user's link, folder not sticky", 0777, 0, other, "link", true},
        {"another user's link, folder not writable by others", 01775, third, other, "link", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const std::string shared = dir.file("shared");
        fs::create_directory(shared);
        fs::create_directory(dir.path() / "realdir");
        const std::string victim = dir.write("victim", std::string("the victim's file"));
        fs::create_symlink("../victim", shared + "/link");
        fs::create_symlink("../created", shared + "/dangling");
        fs::create_symlink("../realdir", shared + "/dirlink");
        for (const char* name : {"link", "dangling", "dirlink"})
            ASSERT_EQ(lchown((shared + "/" + name).c_str(), c.linkowner, c.linkowner), 0);
        ASSERT_EQ(chown(shared.c_str(), c.folderowner, c.folderowner), 0);
        ASSERT_EQ(chmod(shared.c_str(), c.folder), 0);

        platform::ReplacingFile out;
        const std::string target = shared + "/" + c.target;
        const bool opened = out.open(target.c_str());
        EXPECT_EQ(opened, c.followed);
        if (opened) {
            ASSERT_TRUE(writeall(out, "new"));
            ASSERT_TRUE(out.commit());
            EXPECT_EQ(contents(victim), "new");
        } else {
            EXPECT_EQ(out.error(), platform::plantedlink);
            EXPECT_STREQ(platform::errortext(out.error()), "a link owned by another user in a shared folder");
            EXPECT_EQ(contents(victim), "the victim's file");
            EXPECT_EQ(dir.names(), (std::set<std::string>{"realdir", "shared", "victim"}));
            EXPECT_TRUE(dir.names("realdir").empty());
            EXPECT_EQ(dir.names("shared"), (std::set<std::string>{"dangling", "dirlink", "link"}));
        }
        // prepare() (a file made in memory first) refuses the same links.
        platform::ReplacingFile prepared;
        EXPECT_EQ(prepared.prepare(target.c_str()), c.followed);
    }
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

#ifdef _WIN32
// Attributes, files in use and the forms of names, as Windows has them.

DWORD attributesof(const std::string& path)
{
    return GetFileAttributesW(fs::u8path(path).wstring().c_str());
}

bool setattributes(const std::string& path, DWORD attributes)
{
    return SetFileAttributesW(fs::u8path(path).wstring().c_str(), attributes) != 0;
}

TEST(ReplacingFile, ReplacedFileKeepsItsAttributes)
{
    TempDir dir;
    std::string target = dir.write("old.sng", std::string("old contents"));
    ASSERT_TRUE(setattributes(target, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    platform::ReplacingFile out;
    ASSERT_TRUE(out.open(target.c_str()));
    ASSERT_TRUE(writeall(out, "replaced"));
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(contents(target), "replaced");
    EXPECT_TRUE(attributesof(target) & FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(dir.names(), std::set<std::string>{"old.sng"});
}

// Read-only is how a Windows user says "do not overwrite": refused at once,
// before anything is written.
TEST(ReplacingFile, ReadOnlyFileIsRefused)
{
    TempDir dir;
    std::string target = dir.write("keep.sng", std::string("precious"));
    ASSERT_TRUE(setattributes(target, FILE_ATTRIBUTE_READONLY));
    platform::ReplacingFile out;
    EXPECT_FALSE(out.open(target.c_str()));
    EXPECT_EQ(out.error(), EACCES);
    EXPECT_EQ(contents(target), "precious");
    EXPECT_EQ(dir.names(), std::set<std::string>{"keep.sng"});
    setattributes(target, FILE_ATTRIBUTE_NORMAL); // so that the directory can be removed
}

// A song file that another program holds open without letting it be
// replaced (a player, an editor) is refused before anything is written; it
// keeps its contents and no temporary file is left. Once the program has
// let go, the file is replaced.
TEST(ReplacingFile, FileInUseIsRefused)
{
    TempDir dir;
    std::string target = dir.write("busy.sng", std::string("in use"));
    HANDLE other = CreateFileW(fs::u8path(target).wstring().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    {
        platform::ReplacingFile out;
        EXPECT_FALSE(out.open(target.c_str()));
        EXPECT_EQ(out.error(), EACCES) << std::strerror(out.error());
    }
    EXPECT_EQ(contents(target), "in use");
    EXPECT_EQ(dir.names(), std::set<std::string>{"busy.sng"});

    CloseHandle(other);
    platform::ReplacingFile out;
    ASSERT_TRUE(out.open(target.c_str()));
    ASSERT_TRUE(writeall(out, "free"));
    ASSERT_TRUE(out.commit());
    EXPECT_EQ(contents(target), "free");
}

// The Unix name of a file when the test runs under wine, else "".
std::string unixpath(const std::string& windowspath)
{
    using Convert = char*(CDECL*)(const wchar_t*);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto convert = kernel ? reinterpret_cast<Convert>(
                                reinterpret_cast<void*>(GetProcAddress(kernel, "wine_get_unix_file_name")))
                          : nullptr;
    if (!convert)
        return "";
    char* name = convert(fs::u8path(windowspath).wstring().c_str());
    if (!name)
        return "";
    std::string out = name;
    HeapFree(GetProcessHeap(), 0, name);
    return out;
}

// Sets the current directory for the life of the object.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const fs::path& dir) : old_(fs::current_path()) { fs::current_path(dir); }
    ~CurrentDirectory() { fs::current_path(old_); }

private:
    fs::path old_;
};

// Names as users type them: relative, with forward slashes, from the root
// of the current drive without a drive letter ("/music/song.sng", which is
// also the form wine gives Unix paths in), and outside ASCII.
TEST(ReplacingFile, EveryFormOfNameReplacesTheFile)
{
    TempDir dir;
    fs::create_directory(dir.path() / "sub");
    CurrentDirectory cwd(dir.path());
    std::string absolute = dir.utf8file("sub/abs.sng");
    ASSERT_EQ(absolute.substr(1, 1), ":");
    // (Wine takes names that begin with '/' for Unix paths; a backslash
    // starts at the root of the current drive everywhere.)
    std::string rootrelative = absolute.substr(2);
    struct Case {
        std::string name;  // as given
        std::string file;  // where it is, relative to dir
    } cases[] = {
        {"rel.sng", "rel.sng"},
        {"sub/fwd.sng", "sub/fwd.sng"},
        {"sub\\back.sng", "sub/back.sng"},
        {".\\sub\\..\\dots.sng", "dots.sng"},
        {rootrelative, "sub/abs.sng"},
        {u8"sub/夜曲.sng", u8"sub/夜曲.sng"},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Under wine, programs are handed Unix paths ("/home/me/song.sng").
    std::string unix = unixpath(dir.utf8file("sub/unix.sng"));
    if (!unix.empty())
        all.push_back({unix, "sub/unix.sng"});
    for (const Case& c : all) {
        SCOPED_TRACE(c.name);
        std::string where = dir.utf8file(c.file);
        {
            platform::FilePtr f = platform::openfile(where.c_str(), "wb");
            ASSERT_TRUE(f);
            std::fputs("old", f.get());
        }
        for (const char* text : {"first", "second"}) {
            platform::ReplacingFile out;
            ASSERT_TRUE(out.open(c.name.c_str())) << std::strerror(out.error());
            ASSERT_TRUE(writeall(out, text));
            ASSERT_TRUE(out.commit()) << std::strerror(out.error());
            platform::FilePtr f = platform::openfile(where.c_str(), "rb");
            ASSERT_TRUE(f);
            char buf[16] = {};
            std::fread(buf, 1, sizeof buf - 1, f.get());
            EXPECT_STREQ(buf, text);
        }
    }
    EXPECT_EQ(dir.names(), (std::set<std::string>{"dots.sng", "rel.sng", "sub"}));
    EXPECT_EQ(dir.names("sub").size(), all.size() - 2); // all but rel and dots
}
#endif

} // namespace
