// tunepack file.mid file.sng: converts a Standard MIDI File into a song file
// for the KORG i3.

#include <cstdio>

#include "platform/program.h"
#include "sngconv/convert.h"
#include "sngconv/messages.h"

namespace {

// The arguments are UTF-8 on every system (see platform/program.h).
int tunepack(int argc, char** argv)
{
    if (argc < 3) {
        std::printf("%s\n", "MIDI file to KORG-i3 song converter, tunepack " TUNEPACK_VERSION);
        std::printf("usage: tunepack file.mid file.sng\n");
        return 2;
    }
    // Arguments after the second are ignored.
    sngconv::Messages messages;
    return sngconv::convert(argv[1], argv[2], messages);
}

} // namespace

PLATFORM_PROGRAM_MAIN(tunepack)
