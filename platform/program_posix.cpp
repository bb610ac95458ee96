#include "platform/program.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Descriptors 0, 1 and 2 open (see program.h). The lowest free descriptor
// is the one that open() takes, so each closed one gets the null device in
// turn.
void openstandarddescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

} // namespace

int runmain(int argc, char** argv, ProgramMain program, int outputfailure)
{
    openstandarddescriptors();
    watchstandardoutput();
    // A write past the file-size limit (ulimit -f) would kill the program
    // without a word and leave a partial file behind; ignored, the signal
    // lets the write fail with EFBIG ("File too large"), which the program
    // reports like any failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    return finishprogram(program(argc, argv), outputfailure);
}

} // namespace platform
