// The conversion of one MIDI file into one song file.
#pragma once

#include "sngconv/messages.h"
#include "sngconv/songimage.h"

namespace sngconv {

// Loads the MIDI file into the song image: the song-wide pass, then one pass
// for each channel in use. Returns true when there is a song to write.
bool loadsong(SongImage& song, const char* midfile, Messages& messages);

// Converts `midfile` into `sngfile` (names as given on the command line) and
// returns the exit status: 1 when any error was reported, else 0. A target
// that is the MIDI file itself or holds a MIDI file is refused before
// anything is read (see cantarget).
int convert(const char* midfile, const char* sngfile, Messages& messages);

} // namespace sngconv
