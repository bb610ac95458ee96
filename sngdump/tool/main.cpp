// sngdump file.sng: shows what a song file holds and checks it.
#include "sngdump/tool.h"

#include <iostream>

#include "platform/program.h"

namespace {

// The arguments are UTF-8 on every system (see platform/program.h). Output
// that does not reach standard output makes the status 2, as for a song
// file that cannot be read.
int program(int argc, char** argv)
{
    return sngdump::runtool(argc, argv, std::cout, std::cerr);
}

} // namespace

PLATFORM_PROGRAM_MAIN(program, 2)
