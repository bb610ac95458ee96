#include "sngconv/loadsong.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <optional>
#include <utility>

#include "inputcheck.h"
#include "messages/reporting.h"
#include "sngconv/channelcollector.h"
#include "sngconv/emitters.h"
#include "sngconv/songend.h"
#include "tempomap/tempomap.h"

namespace sngconv {

namespace {

void loadline(messages::Messages& messages, int channel)
{
    char line[32];
    std::snprintf(line, sizeof line, "load midi channel %d  \r", channel);
    messages.progress(line);
}

// Whether a song whose measures are not rounded has its short measures
// grouped, when the quick walk of the file can tell: grouped when the song
// ends past the bars a track stores.
std::optional<bool> groupedbybounds(const BarLayout& plain, const smfkit::FileImage& image)
{
    if (plain.roundedby(UINT32_MAX))
        return std::nullopt; // the count of rounded measures needs the end itself
    const SongEndBounds b = findsongendbounds(image);
    if (!b.sure)
        return std::nullopt;
    const auto stored = std::int64_t(TrackBuffer::storedmeasures);
    if (!b.any || plain.at(b.latest).bar < stored)
        return false;
    if (b.hasearliest && plain.at(b.earliest).bar >= stored)
        return true;
    return std::nullopt;
}

} // namespace

void planbars(SongImage& song, const smfkit::FileImage& image, const char* midfile, messages::Messages& messages)
{
    // What the map has to say comes after what the layout says.
    messages::HeldMessages mapmessages;
    messages::Reporting<tempomap::TempoMap, messages::HeldMessages> map(mapmessages, image, midfile);
    map.read();
    const int unitsperbeat = map.getunitsperbeat();
    if (unitsperbeat > 0) {
        try {
            // The song's end decides only whether short measures are grouped
            // and whether rounded measures lie in the song: the file is read
            // for it only when the measures have any of either.
            BarLayout plain(map.measures(), unitsperbeat, false);
            if (!plain.roundedby(UINT32_MAX) && !BarLayout(map.measures(), unitsperbeat, true).grouped()) {
                song.bars_ = std::move(plain);
            } else if (const auto grouped = groupedbybounds(plain, image)) {
                // Only which side of the last stored bar the end lies on matters.
                song.bars_ = *grouped ? BarLayout(map.measures(), unitsperbeat, true) : std::move(plain);
            } else {
                const SongEnd end = findsongend(image);
                song.bars_ = BarLayout::forsong(map.measures(), unitsperbeat, end.found ? &end.time : nullptr);
                // Only measures of the song count: a song without an end has none.
                const std::int64_t rounded = end.found ? song.bars_->roundedcount(end.time) : 0;
                song.counts_.roundedmeasures = static_cast<std::uint64_t>(rounded);
                if (rounded > 0)
                    messages.warning("measures that are not a whole number of sixteenth notes long are rounded to one");
            }
        } catch (const std::bad_alloc&) {
            messages.outofmemory();
        }
    }
    mapmessages.sayto(messages);
}

bool loadsong(SongImage& song, const char* midfile, messages::Messages& messages)
{
    smfkit::FileImage image;
    if (!canconvert(midfile, image, messages) || messages.nomemory())
        return false;
    loadline(messages, sngformat::songwidetrack);
    planbars(song, image, midfile, messages);

    if (messages.nomemory())
        return false;
    ChannelCollector collector(image, midfile, song, messages);
    const bool read = collector.read();
    song.counts_.damaged = collector.salvaged();
    if (read || collector.salvaged()) {
        for (int c = 0; c < sngformat::channelcount; ++c) {
            song.channelused_[c] = static_cast<std::uint8_t>(collector.channelseen(c));
            if (song.channelused_[c])
                loadline(messages, c);
        }
        song.swapout();
    }
    // The file's own name for the song comes first.
    namesongafterfile(song, midfile);
    return !messages.nomemory();
}

} // namespace sngconv
