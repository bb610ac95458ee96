#include "sngconv/loadsong.h"

#include <cstdio>
#include <new>

#include "inputcheck.h"
#include "sngconv/channelcollector.h"
#include "sngconv/reporting.h"
#include "sngconv/songend.h"
#include "tempomap/tempomap.h"

namespace sngconv {

namespace {

void loadline(Messages& messages, int channel)
{
    char line[32];
    std::snprintf(line, sizeof line, "load midi channel %d  \r", channel);
    messages.progress(line);
}

} // namespace

void planbars(SongImage& song, const smfkit::FileImage& image, const char* midfile, Messages& messages)
{
    // What the map has to say comes after what the layout says.
    HeldMessages mapmessages;
    Reporting<tempomap::TempoMap, HeldMessages> map(mapmessages, image, midfile);
    map.read();
    const SongEnd end = findsongend(image);
    if (map.getunitsperbeat() > 0) {
        try {
            song.bars_ = BarLayout::forsong(map.measures(), map.getunitsperbeat(), end.found ? &end.time : nullptr);
        } catch (const std::bad_alloc&) {
            messages.error("out of memory");
        }
        if (song.bars_ && end.found && song.bars_->roundedby(end.time))
            messages.warning("measures that are not a whole number of sixteenth notes long are rounded to one");
    }
    mapmessages.sayto(messages);
}

bool loadsong(SongImage& song, const char* midfile, Messages& messages)
{
    smfkit::FileImage image;
    if (!canconvert(midfile, image, messages))
        return false;
    loadline(messages, songwidetrack);
    planbars(song, image, midfile, messages);

    ChannelCollector collector(image, midfile, song, messages);
    if (!collector.read() && !collector.salvaged())
        return true; // nothing was read
    for (int c = 0; c < channelcount; ++c) {
        song.channelused_[c] = static_cast<std::uint8_t>(collector.channelseen(c));
        if (song.channelused_[c])
            loadline(messages, c);
    }
    song.swapout();
    return true;
}

} // namespace sngconv
