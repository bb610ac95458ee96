// The start of the programs: arguments as UTF-8 on every system and, on
// Windows, standard output and error in binary mode.
#include "platform/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace {

std::vector<std::string> seen;

int recordarguments(int argc, char** argv)
{
    seen.assign(argv, argv + argc);
    EXPECT_EQ(argv[argc], nullptr);
    return 7;
}

const std::vector<std::string> utf8args = {
    "tunepack",
    u8"Für Elise.mid", // Latin-1 range
    u8"夜曲.sng",       // CJK
    u8"🎹 piano",       // a surrogate pair in UTF-16
    "",                // an empty argument stays one
};

#ifdef _WIN32
// Windows hands the program its arguments in UTF-16 (wmain); the program
// gets them as UTF-8, and its exit status back.
TEST(Program, WideArgumentsArriveAsUtf8)
{
    std::vector<std::wstring> wide = {L"tunepack", L"F\u00fcr Elise.mid", L"\u591c\u66f2.sng",
                                      L"\U0001F3B9 piano", L""};
    std::vector<wchar_t*> argv;
    for (std::wstring& w : wide)
        argv.push_back(&w[0]);
    argv.push_back(nullptr);
    seen.clear();
    EXPECT_EQ(platform::runmain(static_cast<int>(wide.size()), argv.data(), recordarguments), 7);
    EXPECT_EQ(seen, utf8args);

    // "\n" goes out as it is, not as "\r\n" (the mode as it was before is
    // what _setmode returns).
    EXPECT_EQ(_setmode(_fileno(stdout), _O_TEXT), _O_BINARY);
    EXPECT_EQ(_setmode(_fileno(stderr), _O_TEXT), _O_BINARY);
}
#else
// Elsewhere the arguments are bytes and reach the program as they are.
TEST(Program, ArgumentsArriveAsGiven)
{
    std::vector<std::string> copy = utf8args;
    copy.push_back("\xFC"); // not UTF-8: a name all the same
    std::vector<char*> argv;
    for (std::string& a : copy)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);
    seen.clear();
    EXPECT_EQ(platform::runmain(static_cast<int>(copy.size()), argv.data(), recordarguments), 7);
    EXPECT_EQ(seen, copy);
}
#endif

} // namespace
