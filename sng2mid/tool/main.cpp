// sng2mid file.sng file.mid: writes a song of a KORG i3 song file as a
// Standard MIDI File.
#include "platform/program.h"
#include "sng2mid/convert.h"

namespace {

// The arguments are UTF-8 on every system (see platform/program.h).
int program(int argc, char** argv)
{
    return sng2mid::runtool(argc, argv);
}

} // namespace

PLATFORM_PROGRAM_MAIN(program)
