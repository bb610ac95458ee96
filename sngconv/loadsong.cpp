#include "sngconv/convert.h"

#include "inputcheck.h"
#include "sngconv/channelcollector.h"

namespace sngconv {

// The song-wide pass first: it names the song, sets its tempo and finds the
// channels in use; then one pass for each of them, in channel order, all
// over the one reading of the file that the checks made. A file
// that cannot be converted at all is refused before any pass, and then no
// song file is written; so it is when memory runs out, which ends the passes.
bool loadsong(SongImage& song, const char* midfile, Messages& messages)
{
    smfkit::FileImage snapshot; // the file as it was opened, for every pass
    if (!canconvert(midfile, messages, snapshot) || messages.nomemory())
        return false;
    loadchannel(song, midfile, songwidepass, messages, &snapshot);
    for (int channel = 0; channel < channelcount && !messages.nomemory(); ++channel)
        loadchannel(song, midfile, channel, messages, &snapshot);
    return !messages.nomemory();
}

} // namespace sngconv
