// The start of a command-line program, alike on every system.
//
// The programs take their arguments as UTF-8 strings, the form in which
// openfile() and ReplacingFile take names, and read and write bytes on the
// standard streams as they are.
//
// On Windows the narrow argv holds the arguments in the ANSI code page,
// which cannot spell most names ("夜曲.mid" on a Western system), so the
// program starts at wmain() and runmain() turns the wide arguments into
// UTF-8. It also puts standard input, standard output and standard error in
// binary mode, so that "\n" is written as it is (not as "\r\n"), output is
// the same on every system and input is read byte for byte, and while the
// program runs it has a console that shows them read UTF-8, so that
// messages show names as they were given. Elsewhere runmain() calls the
// program with its arguments as they are, after setting SIGXFSZ to be
// ignored: a write past the file-size limit then fails with EFBIG and is
// reported, instead of killing the program silently. It also makes sure
// that descriptors 0, 1 and 2 are open before the program opens anything:
// a program started with one of them closed would otherwise get it for the
// first file it opens, and its messages or song would go into that file.
// A closed one gets the null device opened the other way round (standard
// output for reading), so that the program finds it as closed as it was:
// writing the song to a closed standard output still fails with "Bad file
// descriptor".
//
// When the program ends, runmain() checks that what it wrote to standard
// output reached it (a full disk, a closed pipe, /dev/full): if not, it
// prints "error: cannot write standard output: REASON" on standard error
// and the program's exit status is `outputfailure`.
//
//     int tunepack(int argc, char** argv) { ... } // the program, UTF-8 arguments
//     PLATFORM_PROGRAM_MAIN(tunepack)            // its entry: main() or wmain()
//     PLATFORM_PROGRAM_MAIN(sngdump, 2)          // status 2 when output fails
//
// (MinGW-w64 links wmain() with -municode: platform_program() in CMake.)
#pragma once

#include <cstddef>

namespace platform {

using ProgramMain = int (*)(int argc, char** argv);

#ifdef _WIN32
int runmain(int argc, wchar_t** argv, ProgramMain program, int outputfailure = 1);
#else
int runmain(int argc, char** argv, ProgramMain program, int outputfailure = 1);
#endif

// Flushes standard output. Returns 0 when everything written to it since
// the last call reached it, else the error number of the failure, and
// then forgets it: a program that reports the failure itself calls this,
// and runmain() does not report it again.
int flushstandardoutput();

// Writes `size` bytes to standard output and flushes it through
// flushstandardoutput(). Returns 0 when they reached it, else the error
// number of the first failure.
int writestandardoutput(const void* bytes, std::size_t size);

// The start of runmain(), the same on every system: what goes through
// std::cout is watched for failed writes, whose reasons the C stream
// forgets.
void watchstandardoutput();

// The end of runmain(), the same on every system: `status`, or
// `outputfailure` after the report that standard output failed.
int finishprogram(int status, int outputfailure);

} // namespace platform

// The program's entry, wmain() on Windows and main() elsewhere, which runs
// `program` through runmain(); a second argument is the exit status when
// standard output fails (1 without it).
#ifdef _WIN32
#define PLATFORM_PROGRAM_MAIN(...) \
    int wmain(int argc, wchar_t** argv) { return platform::runmain(argc, argv, __VA_ARGS__); }
#else
#define PLATFORM_PROGRAM_MAIN(...) \
    int main(int argc, char** argv) { return platform::runmain(argc, argv, __VA_ARGS__); }
#endif
