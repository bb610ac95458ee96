/*
 * Holds one song as a set of track buffers sharing one swap store, and turns it into the parts of
 * a song file. The song file writer first asks tracklength for the space needed, then has
 * fillrecord set the name, tempo and channel values in the song's record, and lastly has
 * writetracks append the track data and fill in the address table.
 */
#include "sngconv/songimage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "sngconv/conversion.h"
#include "sngformat/meter.h"

namespace sngconv {

SongImage::SongImage(SwapStore::Creator createswap) : swap_(createswap)
{
    for (TrackBuffer& t : tracks_)
        t.useswap(&swap_);
}

void SongImage::keepbars(int count)
{
    // The lower bound is what a buffer stores anyway, the upper what the int16_t argument can
    // carry: a count of 40000 becomes 32767.
    const int kept = std::clamp<int>(count, int(TrackBuffer::storedmeasures), INT16_MAX);
    for (TrackBuffer& t : tracks_)
        t.keeponly(static_cast<std::int16_t>(kept));
}

void SongImage::swapout()
{
    for (int t = 0; t < sngformat::channelcount; ++t)
        tracks_[t].swapout();
}

void SongImage::settimesig(int track, int measure, int numerator, int denominator)
{
    if (track < 0 || track >= sngformat::trackcount)
        return;
    // A measure the buffer does not give is skipped without a message.
    if (MeasureBlock* m = tracks_[track].measure(measure))
        m->settimesig(sngformat::metercode(numerator, denominator));
}

std::uint64_t SongImage::tracklength() const
{
    std::uint64_t n = 0;
    for (const TrackBuffer& t : tracks_) {
        std::uint64_t length = t.filelength();
        // Counts the same padding that writetracks adds, so that the size checked beforehand
        // matches the bytes appended.
        n += length + sngformat::padding(length);
    }
    return n;
}

bool SongImage::hasunstoredmeasures() const
{
    if (measuresdropped_)
        return true;
    for (const TrackBuffer& t : tracks_)
        if (t.hasunstoredmeasures())
            return true;
    return false;
}

void SongImage::fillrecord(sngformat::SongRecord& record)
{
    if (name_[0] != '\0') {
        std::uint8_t* field = record.data() + sngformat::recordname;
        // A name that fills the field is stored without a final zero; a shorter one is followed by
        // zeros. With no name at all, the record keeps the one it came with.
        auto n = static_cast<std::size_t>(std::find(name_.begin(), name_.begin() + sngformat::namelength, '\0') -
                                          name_.begin());
        std::memset(field, 0, sngformat::namelength);
        std::memcpy(field, name_.data(), n);
    }
    record[sngformat::recordtempo] = sngformat::tempobyte(tempo_);

    // Must come before the loop, which dereferences the optional values of each channel.
    settlechannels();
    for (int c = 0; c < sngformat::channelcount; ++c)
        sngformat::writechannel(record.data() + sngformat::recordchannels + sngformat::channelrecordsize * c, c,
                                {static_cast<std::uint8_t>(*channels_[c].program),
                                 static_cast<std::uint8_t>(*channels_[c].volume), static_cast<std::uint8_t>(*channels_[c].pan)});
}

void SongImage::settlechannels()
{
    const sngformat::ChannelValues defaults;
    for (int c = 0; c < sngformat::channelcount; ++c) {
        ChannelStart& ch = channels_[c];
        // Channel 10 is the drum channel and always plays the drum kit.
        if (c == sngformat::drumchannel)
            ch.program = sngformat::drumkit;
        else if (!ch.program)
            ch.program = defaults.program;
        if (!ch.volume)
            ch.volume = defaults.volume;
        if (!ch.pan)
            ch.pan = defaults.pan;
    }
}

int SongImage::writetracks(SongStream& file, sngformat::AddressTable& addresstable, int firstentry,
                           std::uint16_t& address, messages::Messages& messages)
{
    for (int t = 0; t < sngformat::trackcount; ++t) {
        char line[32];
        std::snprintf(line, sizeof line, "write track %d   \r", t);
        messages.progress(line);
        // On failure the addresses of earlier tracks stay advanced; the caller learns of the error
        // from the stream.
        if (!tracks_[t].write(file))
            return 0;
        std::uint32_t length = tracks_[t].writtenlength();
        std::uint64_t pad = sngformat::padding(length);
        if (!file.zeros(static_cast<std::size_t>(pad)))
            return 0;
        // The address counts units of addressunit bytes and runs on from song to song. Entry t + 1
        // marks the end of track t and so the start of the next: with firstentry 0, track 0 sets
        // entry 1, at byte 2 of the table.
        address = static_cast<std::uint16_t>(address + (length + pad) / sngformat::addressunit);
        sngformat::putword(addresstable.data() + 2 * (firstentry + t + 1), address);
    }
    return 1;
}

} // namespace sngconv
