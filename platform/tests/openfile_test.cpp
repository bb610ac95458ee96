// Opening files by UTF-8 name, always in binary mode.
//
// Musicians' folders hold names in every script. On Windows the narrow C
// library functions read names in the ANSI code page, so these names only
// survive when openfile() goes through the wide functions; and a text-mode
// stream there would turn "\n" into "\r\n" and stop reading at Ctrl-Z.

#include "platform/fileio.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/tempdir.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Bytes a text-mode stream would change: LF, CR LF, Ctrl-Z (end of file for
// a Windows text stream) and a NUL, with data after each.
const Bytes kTricky = {'M', 'T', 'h', 'd', '\n', 1, '\r', '\n', 2, 0x1A, 3, 0x00, 4, 0xFF};

bool writeall(const std::string& name, const char* mode, const Bytes& bytes)
{
    platform::FilePtr f = platform::openfile(name.c_str(), mode);
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size();
    return std::fclose(f.release()) == 0 && ok;
}

Bytes readall(const std::string& name, const char* mode)
{
    Bytes bytes;
    platform::FilePtr f = platform::openfile(name.c_str(), mode);
    if (!f)
        return bytes;
    unsigned char buf[256];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0)
        bytes.insert(bytes.end(), buf, buf + n);
    return bytes;
}

// The names of the directory's entries, as UTF-8.
std::vector<std::string> listing(const std::filesystem::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().u8string());
    return names;
}

TEST(OpenFile, NamesOutsideAsciiAreCreatedAndReopenedAsGiven)
{
    const char* names[] = {
        u8"Für Elise.mid",        // Latin-1 range: survives only the Western code page
        u8"夜曲.mid",              // CJK: no Western code page can spell it
        u8"Ноктюрн №2 (Chopin).mid", // Cyrillic and a symbol
        u8"🎹 piano.mid",          // outside the Basic Multilingual Plane: a surrogate pair
    };
    for (const char* name : names) {
        SCOPED_TRACE(name);
        testsupport::TempDir dir;
        std::string path = dir.utf8file(name);

        ASSERT_TRUE(writeall(path, "wb", kTricky));
        EXPECT_EQ(readall(path, "rb"), kTricky);
        // The file carries exactly that name, not a code-page rendering of it.
        EXPECT_EQ(listing(dir.path()), std::vector<std::string>{name});
    }
}

TEST(OpenFile, ModesWithoutBAreBinaryToo)
{
    testsupport::TempDir dir;
    std::string path = dir.utf8file(u8"Für Elise.sng");

    ASSERT_TRUE(writeall(path, "w", kTricky));
    EXPECT_EQ(std::filesystem::file_size(std::filesystem::u8path(path)), kTricky.size());
    EXPECT_EQ(readall(path, "r"), kTricky);
    EXPECT_EQ(readall(path, "rb"), kTricky);
}

TEST(OpenFile, MissingFileAndMissingArgumentsGiveNullWithErrno)
{
    testsupport::TempDir dir;
    errno = 0;
    EXPECT_EQ(platform::openfile(dir.utf8file(u8"夜曲.mid").c_str(), "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);

    errno = 0;
    EXPECT_EQ(platform::openfile(nullptr, "rb"), nullptr);
    EXPECT_EQ(errno, EINVAL);
    errno = 0;
    EXPECT_EQ(platform::openfile(dir.utf8file("a.mid").c_str(), nullptr), nullptr);
    EXPECT_EQ(errno, EINVAL);
}

// A folder: Windows refuses to open it, other systems refuse to read it;
// either way the reason is the same.
TEST(OpenFile, FolderIsNamedAsOne)
{
    testsupport::TempDir dir;
    errno = 0;
    platform::FilePtr f = platform::openfile(dir.path().u8string().c_str(), "rb");
    if (f) {
        EXPECT_EQ(std::fgetc(f.get()), EOF);
        EXPECT_TRUE(std::ferror(f.get()));
    }
    EXPECT_EQ(errno, EISDIR);
}

#ifdef _WIN32
// A name that is not UTF-8 cannot be spelled in Windows' UTF-16 names; it is
// refused instead of being guessed into some code page (and so some other
// file). On other systems names are bytes and any bytes are a valid name.
TEST(OpenFile, NameThatIsNotUtf8IsRefusedOnWindows)
{
    testsupport::TempDir dir;
    std::string path = dir.utf8file("F") + "\xFC" + "r Elise.mid"; // Latin-1 ü
    errno = 0;
    EXPECT_EQ(platform::openfile(path.c_str(), "wb"), nullptr);
    EXPECT_EQ(errno, EILSEQ);
    EXPECT_TRUE(listing(dir.path()).empty());
}
#endif

} // namespace
