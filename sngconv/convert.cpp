#include "sngconv/convert.h"

#include "sngconv/songfile.h"

namespace sngconv {

int convert(const char* midfile, const char* sngfile, Messages& messages)
{
    SongImage song;
    if (loadsong(song, midfile, messages))
        writesongfile(song, sngfile, messages);
    return messages.haderror() ? 1 : 0;
}

} // namespace sngconv
