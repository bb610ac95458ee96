#include "sngconv/convert.h"

#include <new>

#include "memorywatch.h"
#include "sngconv/emitters.h"
#include "sngconv/songfile.h"

namespace sngconv {

int convert(const char* midfile, const char* sngfile, Messages& messages, const Settings& settings)
{
    // Out of memory anywhere ends the conversion with that one error and no
    // song file: the watch makes every failed allocation known, however it
    // was handled where it happened, and an exception that comes this far
    // has taken the song and the song file's temporary file with it.
    MemoryWatch watch(messages);
    try {
        SongImage song;
        // A name set first stays: the first track's name is taken only while
        // the song has none.
        setsongname(song, settings.name.c_str());
        if (loadsong(song, midfile, messages) && !messages.nomemory())
            writesongfile(song, sngfile, messages);
    } catch (const std::bad_alloc&) {
        messages.outofmemory();
    }
    return messages.haderror() ? 1 : 0;
}

} // namespace sngconv
