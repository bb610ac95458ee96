// Writing a song image as a song file.
#pragma once

#include "sngconv/messages.h"
#include "sngconv/songimage.h"

namespace sngconv {

// Writes the whole song file: header, the ten song records (song 0's from
// the image, songs 1 to 9 empty), both tables and the track data.
//
// The file is written to a temporary file beside the target and only
// replaces the target once every write, seek and the close succeeded;
// otherwise "cannot write FILE: REASON" is reported and the target stays as
// it was. A song whose track data does not fit the file's addresses is
// refused before anything is written. Returns true when the file was
// written.
bool writesongfile(SongImage& song, const char* sngfile, Messages& messages);

} // namespace sngconv
