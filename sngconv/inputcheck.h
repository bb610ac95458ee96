// The checks a MIDI file passes before it is read for its song.
#pragma once

#include "messages/messages.h"
#include "smfkit/fileimage.h"

namespace sngconv {

// True when the conversion can start: the file opens and reads (its bytes
// are then in `image`, the one copy every later reading looks at), the
// reader accepts its header (read through a view of 1024 bytes, as the
// song's reading reads it), and its division counts units per beat.
// Otherwise the reason has been reported as an error:
//   "cannot open FILE: REASON"   (REASON the system's text)
//   "out of memory"              (no room for the file's bytes)
//   the reader's own header error, such as "missing midi header MThd"
//   "unsupported midi time division (SMPTE or zero)"
// A header that announces no tracks passes: the song is then empty.
bool canconvert(const char* midfile, smfkit::FileImage& image, messages::Messages& messages);

} // namespace sngconv
