#include "platform/tempfile.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include <gtest/gtest.h>

#include "testsupport/tempdir.h"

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
