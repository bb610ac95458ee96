#include "sngconv/convert.h"

namespace sngconv {

// The MIDI file is not read yet: the song image stays as created, and the
// song file is written with empty tracks. The loading passes go here: the
// song-wide pass (channel 16), then channels 0 to 15 that it found in use,
// each followed by song.swapout(). A file that cannot be opened, or whose
// header is rejected, returns false: then no song file is written.
bool loadsong(SongImage& song, const char* midfile, Messages& messages)
{
    (void)song;
    (void)midfile;
    (void)messages;
    return true;
}

} // namespace sngconv
