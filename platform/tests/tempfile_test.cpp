#include "platform/tempfile.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include "testsupport/tempdir.h"
#include "testsupport/wasmskip.h"

namespace {

// Points the system's temporary directory at `dir` for the life of the
// object (TMPDIR on POSIX systems, TMP on Windows).
class TempDirOverride {
public:
    explicit TempDirOverride(const std::string& dir)
    {
        if (const char* old = std::getenv(variable)) {
            had_ = true;
            old_ = old;
        }
        set(dir.c_str());
    }
    ~TempDirOverride() { set(had_ ? old_.c_str() : nullptr); }

private:
#ifdef _WIN32
    static constexpr const char* variable = "TMP";
    static void set(const char* value) { SetEnvironmentVariableA(variable, value); }
#else
    static constexpr const char* variable = "TMPDIR";
    static void set(const char* value) { value ? setenv(variable, value, 1) : unsetenv(variable); }
#endif
    bool had_ = false;
    std::string old_;
};

TEST(TempFile, HoldsDataAndLeavesNothingBehind)
{
    testsupport::TempDir dir;
    TempDirOverride tmpdir(dir.path().string());
    {
        platform::FilePtr f = platform::opentempfile();
        ASSERT_TRUE(f);
#ifndef _WIN32
        // Already gone from the directory while still open and usable.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
#endif
        const char text[] = "swap data";
        ASSERT_EQ(std::fwrite(text, 1, sizeof text, f.get()), sizeof text);
        ASSERT_EQ(std::fseek(f.get(), 0, SEEK_SET), 0);
        char back[sizeof text] = {};
        ASSERT_EQ(std::fread(back, 1, sizeof back, f.get()), sizeof back);
        EXPECT_STREQ(back, text);
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Only this process can reach the file: on POSIX systems it has no name
// left and mode 0600; on Windows its name is there while it is open, but
// no other open of it succeeds.
TEST(TempFile, IsPrivate)
{
    TESTSUPPORT_SKIP_UNDER_WASM(unlinkedfstat);
    testsupport::TempDir dir;
    TempDirOverride tmpdir(dir.path().string());
    platform::FilePtr f = platform::opentempfile();
    ASSERT_TRUE(f);
#ifdef _WIN32
    std::vector<std::filesystem::path> entries;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        entries.push_back(e.path());
    ASSERT_EQ(entries.size(), 1u);
    HANDLE other = CreateFileW(entries[0].wstring().c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (other != INVALID_HANDLE_VALUE)
        CloseHandle(other);
#else
    struct stat st;
    ASSERT_EQ(fstat(fileno(f.get()), &st), 0);
    EXPECT_EQ(st.st_nlink, 0u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
#endif
    f.reset();
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Each call makes a file of its own.
TEST(TempFile, FilesAreSeparate)
{
    testsupport::TempDir dir;
    TempDirOverride tmpdir(dir.path().string());
    platform::FilePtr a = platform::opentempfile(), b = platform::opentempfile();
    ASSERT_TRUE(a && b);
    std::fputc('a', a.get());
    std::fputc('b', b.get());
    std::rewind(a.get());
    std::rewind(b.get());
    EXPECT_EQ(std::fgetc(a.get()), 'a');
    EXPECT_EQ(std::fgetc(b.get()), 'b');
}

#ifndef _WIN32
TEST(TempFile, FallsBackToTmpWhenTmpdirDoesNotExist)
{
    testsupport::TempDir dir;
    TempDirOverride tmpdir(dir.file("missing"));
    platform::FilePtr f = platform::opentempfile();
    EXPECT_TRUE(f);
}
#endif

} // namespace
