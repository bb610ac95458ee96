#include "platform/program.h"

#include <csignal>

namespace platform {

int runmain(int argc, char** argv, ProgramMain program)
{
    // A write past the file-size limit (ulimit -f) would kill the program
    // without a word and leave a partial file behind; ignored, the signal
    // lets the write fail with EFBIG ("File too large"), which the program
    // reports like any failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    return program(argc, argv);
}

} // namespace platform
