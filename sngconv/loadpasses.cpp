#include <cstdio>
#include <optional>

#include "sngconv/channelcollector.h"

namespace sngconv {

int loadchannel(SongImage& song, const char* midfile, int channel, Messages& messages,
                const smfkit::FileImage* snapshot)
{
    const bool channelpass = channel >= 0 && channel < channelcount;
    if (channelpass && !song.channelused_[channel])
        return 1; // no event of this channel in the file

    char line[32];
    std::snprintf(line, sizeof line, "load midi channel %d  \r", channel);
    messages.progress(line);
    if (channel == songwidepass)
        planbars(song, midfile, messages, snapshot); // before anything is converted

    std::optional<ChannelCollector> pass;
    if (snapshot)
        pass.emplace(*snapshot, midfile, song, channel, messages);
    else
        pass.emplace(midfile, song, channel, messages);
    ChannelCollector& collector = *pass;
    if (channelpass) {
        // The song-start rules apply to the first of each kind in this pass.
        song.firstprogram_[channel] = 1;
        song.firstvolume_[channel] = 1;
        song.firstpan_[channel] = 1;
    }
    const int result = collector.read();
    if (!result && !collector.salvaged())
        return 0;
    for (int c = 0; c < channelcount; ++c)
        song.channelused_[c] = static_cast<std::uint8_t>(collector.channelseen(c));
    song.swapout();
    return result;
}

} // namespace sngconv
