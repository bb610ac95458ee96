#include "platform/tempfile.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "testsupport/tempdir.h"

namespace {

// Points TMPDIR at a directory for the life of the object.
class TmpdirOverride {
public:
    explicit TmpdirOverride(const std::string& dir)
    {
        if (const char* old = std::getenv("TMPDIR")) {
            had_ = true;
            old_ = old;
        }
        setenv("TMPDIR", dir.c_str(), 1);
    }
    ~TmpdirOverride()
    {
        if (had_)
            setenv("TMPDIR", old_.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

private:
    bool had_ = false;
    std::string old_;
};

TEST(TempFile, HoldsDataAndLeavesNoNameBehind)
{
    testsupport::TempDir dir;
    TmpdirOverride tmpdir(dir.path().string());

    platform::FilePtr f = platform::opentempfile();
    ASSERT_TRUE(f);
    // Already gone from the directory while still open and usable.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

    const char text[] = "swap data";
    ASSERT_EQ(std::fwrite(text, 1, sizeof text, f.get()), sizeof text);
    ASSERT_EQ(std::fseek(f.get(), 0, SEEK_SET), 0);
    char back[sizeof text] = {};
    ASSERT_EQ(std::fread(back, 1, sizeof back, f.get()), sizeof back);
    EXPECT_STREQ(back, text);
}

TEST(TempFile, FallsBackToTmpWhenTmpdirDoesNotExist)
{
    testsupport::TempDir dir;
    TmpdirOverride tmpdir(dir.file("missing"));
    platform::FilePtr f = platform::opentempfile();
    EXPECT_TRUE(f);
}

} // namespace
