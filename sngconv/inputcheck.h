// The checks a MIDI file passes before any loading pass reads it.
#pragma once

#include "smfkit/fileimage.h"
#include "sngconv/messages.h"

namespace sngconv {

// Reads the MIDI file into `snapshot`, once, as it is when it is opened:
// every pass of the conversion reads these bytes, so that a file that is
// replaced, cut or removed meanwhile cannot change or cut the song.
//
// True when the conversion can start: the file opens and reads, the reader
// accepts its header (read as the passes read it, through the 1024-byte
// window), and its division counts units per beat. Otherwise the reason has
// been reported as an error:
//   "cannot open FILE: REASON"   (REASON the system's text)
//   the reader's own header error, such as "missing midi header MThd"
//   "unsupported midi time division (SMPTE or zero)"
// A header that announces no tracks passes: the song is then empty.
bool canconvert(const char* midfile, Messages& messages, smfkit::FileImage& snapshot);

} // namespace sngconv
