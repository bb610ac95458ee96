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
// reported, instead of killing the program silently.
//
//     int tunepack(int argc, char** argv) { ... } // the program, UTF-8 arguments
//     PLATFORM_PROGRAM_MAIN(tunepack)            // its entry: main() or wmain()
//
// (MinGW-w64 links wmain() with -municode: platform_program() in CMake.)
#pragma once

namespace platform {

using ProgramMain = int (*)(int argc, char** argv);

#ifdef _WIN32
int runmain(int argc, wchar_t** argv, ProgramMain program);
#else
int runmain(int argc, char** argv, ProgramMain program);
#endif

} // namespace platform

// The program's entry, wmain() on Windows and main() elsewhere, which runs
// `program` through runmain().
#ifdef _WIN32
#define PLATFORM_PROGRAM_MAIN(program) \
    int wmain(int argc, wchar_t** argv) { return platform::runmain(argc, argv, program); }
#else
#define PLATFORM_PROGRAM_MAIN(program) \
    int main(int argc, char** argv) { return platform::runmain(argc, argv, program); }
#endif
