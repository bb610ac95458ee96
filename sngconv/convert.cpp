#include "sngconv/convert.h"

#include "sngconv/memorywatch.h"
#include "sngconv/emitters.h"
#include "sngconv/loadsong.h"
#include "sngconv/songfile.h"
#include "sngconv/songset.h"

namespace sngconv {

int convert(const char* midfile, const char* sngfile, Messages& messages, const Settings& settings,
            std::vector<Report>* reports)
{
    return watchmemory(messages, [&] {
        if (!cantarget(sngfile, {midfile}, messages))
            return 1;
        SongImage song;
        // Bars past those the song file stores are only counted.
        song.keepbars(int(TrackBuffer::storedmeasures));
        // A name set first stays: the first track's name is taken only while
        // the song has none.
        setsongname(song, settings.name.c_str());
        if (loadsong(song, midfile, messages) && writesongfile(song, sngfile, messages) && reports)
            reports->push_back(songreport(song, midfile, {0}));
        return messages.haderror() ? 1 : 0;
    });
}

} // namespace sngconv
