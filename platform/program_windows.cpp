#include "platform/program.h"

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <io.h>

#include "windowsapi.h"

#include "utf16.h"

namespace platform {

namespace {

bool isconsole(DWORD which)
{
    DWORD mode;
    HANDLE h = GetStdHandle(which);
    return h != INVALID_HANDLE_VALUE && h != nullptr && GetConsoleMode(h, &mode) != 0;
}

// While it lives, a console that standard output or standard error writes
// to reads the bytes as UTF-8; the console's own code page is put back at
// the end, since the console outlives the program.
class Utf8Console {
public:
    Utf8Console()
    {
        if (isconsole(STD_OUTPUT_HANDLE) || isconsole(STD_ERROR_HANDLE)) {
            old_ = GetConsoleOutputCP();
            if (old_ == CP_UTF8 || !SetConsoleOutputCP(CP_UTF8))
                old_ = 0;
        }
    }
    ~Utf8Console()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        if (old_ != 0)
            SetConsoleOutputCP(old_);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    UINT old_ = 0;
};

} // namespace

int runmain(int argc, wchar_t** argv, ProgramMain program, int outputfailure)
{
    std::vector<std::string> args;
    args.reserve(static_cast<std::size_t>(argc > 0 ? argc : 0));
    for (int i = 0; i < argc; ++i)
        args.push_back(narrow(argv[i] ? argv[i] : L""));
    std::vector<char*> utf8argv;
    for (std::string& a : args)
        utf8argv.push_back(&a[0]);
    utf8argv.push_back(nullptr);

    // Binary mode: a text-mode stream would write "\n" as "\r\n" (and read
    // "\r\n" as "\n", and stop at a Ctrl-Z, on standard input). A console
    // shows "\n" alone as a new line all the same, and a "\r" (the progress
    // lines) goes back to the start of the line in either mode.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // Unbuffered, standard error goes out in pieces as small as a byte, and
    // a console cannot put a character together from two writes ("F��r").
    // Buffered, each message goes out whole when it is flushed, and every
    // message is flushed at once.
    if (isconsole(STD_ERROR_HANDLE))
        std::setvbuf(stderr, nullptr, _IOFBF, 4096);
    Utf8Console console;
    watchstandardoutput();
    return finishprogram(program(static_cast<int>(args.size()), utf8argv.data()), outputfailure);
}

} // namespace platform
