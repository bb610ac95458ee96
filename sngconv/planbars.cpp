#include <new>
#include <optional>

#include "sngconv/channelcollector.h"

namespace sngconv {

void planbars(SongImage& song, const char* midfile, Messages& messages, const smfkit::FileImage* snapshot)
{
    // The song-wide pass's collector, so that the end comes from exactly
    // the events the passes will convert; what the reading has to say is
    // said by the passes that convert.
    Messages quiet(nullptr, false);
    SongEnd end;
    std::optional<ChannelCollector> reading;
    if (snapshot)
        reading.emplace(*snapshot, midfile, song, songwidepass, quiet);
    else
        reading.emplace(midfile, song, songwidepass, quiet);
    ChannelCollector& scan = *reading;
    scan.findend(end);
    scan.read();
    const tempomap::TempoMap* map = scan.tempomap();
    if (!map || map->getunitsperbeat() <= 0)
        return;
    try {
        song.bars_ = BarLayout::forsong(map->measures(), map->getunitsperbeat(), end.found ? &end.time : nullptr);
    } catch (const std::bad_alloc&) {
        messages.error("out of memory");
        return;
    }
    if (end.found && song.bars_->roundedby(end.time))
        messages.warning("measures that are not a whole number of sixteenth notes long are rounded to one");
}

} // namespace sngconv
