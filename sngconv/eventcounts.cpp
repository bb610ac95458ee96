// The counts the reading makes of what the song file cannot hold. Each
// callback comes once per event of the file.
#include "sngconv/channelcollector.h"

#include "smfkit/metatypes.h"

namespace sngconv {

void ChannelCollector::sysex(int, const unsigned char*)
{
    ++song_->counts_.sysex;
}

void ChannelCollector::sysexfile(std::FILE*, std::int32_t, std::int32_t)
{
    ++song_->counts_.sysex;
}

// A meta event by its type: a text or a key signature the reader could not
// take as one (cut by the end of the file, or a key outside -7..7) counts
// as what it is, an end of track not at all, anything else as another meta
// event.
void ChannelCollector::countmeta(int type)
{
    Counts& counts = song_->counts_;
    if (type == smfkit::metatype::endoftrack)
        return;
    if (type >= smfkit::metatype::firsttext && type <= smfkit::metatype::lasttext)
        ++counts.texts;
    else if (type == smfkit::metatype::keysignature)
        ++counts.keysignatures;
    else
        ++counts.othermeta;
}

void ChannelCollector::meta(int type, int, const unsigned char*)
{
    countmeta(type);
}

void ChannelCollector::metafile(int type, std::FILE*, std::int32_t, std::int32_t)
{
    countmeta(type);
}

void ChannelCollector::sequencenumber(int)
{
    ++song_->counts_.othermeta;
}

void ChannelCollector::channelprefix(int)
{
    ++song_->counts_.othermeta;
}

void ChannelCollector::port(int)
{
    ++song_->counts_.othermeta;
}

void ChannelCollector::smpteoffset(int, int, int, int, int, int)
{
    ++song_->counts_.othermeta;
}

} // namespace sngconv
