#include "sngconv/convert.h"

#include "sngconv/songfile.h"
#include "sngconv/songset.h"

namespace sngconv {

int convert(const char* midfile, const char* sngfile, Messages& messages)
{
    if (!cantarget(sngfile, {midfile}, messages))
        return 1;
    SongImage song;
    if (loadsong(song, midfile, messages))
        writesongfile(song, sngfile, messages);
    return messages.haderror() ? 1 : 0;
}

} // namespace sngconv
