// sngdisk: floppy disk images for the instrument's disk drive.
#include "sngdisk/tool.h"

#include <iostream>

#include "platform/program.h"

namespace {

// The arguments are UTF-8 on every system (see platform/program.h).
int program(int argc, char** argv)
{
    return sngdisk::runtool(argc, argv, std::cout, std::cerr);
}

} // namespace

PLATFORM_PROGRAM_MAIN(program)
