// The checks a MIDI file passes before any loading pass reads it.
#pragma once

#include "sngconv/messages.h"

namespace sngconv {

// True when the conversion can start: the file opens and reads, the reader
// accepts its header (read as the passes read it, through the 1024-byte
// window), and its division counts units per beat. Otherwise the reason has
// been reported as an error:
//   "cannot open FILE: REASON"   (REASON the system's text)
//   the reader's own header error, such as "missing midi header MThd"
//   "unsupported midi time division (SMPTE or zero)"
// A header that announces no tracks passes: the song is then empty.
bool canconvert(const char* midfile, Messages& messages);

} // namespace sngconv
