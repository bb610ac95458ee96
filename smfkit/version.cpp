/*
 * Gives the library's name and version as one fixed string.
 */
#include "smfkit/midifile.h"

namespace smfkit {

const char* version()
{
    return "smfkit 1.0 (Standard MIDI File reading)";
}

} // namespace smfkit
