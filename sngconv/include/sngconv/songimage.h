// The song in memory while a MIDI file is converted.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "messages/messages.h"
#include "sngconv/barlayout.h"
#include "sngconv/counts.h"
#include "sngformat/layout.h"
#include "sngformat/record.h"
#include "sngconv/songstream.h"
#include "sngconv/swapstore.h"
#include "sngconv/trackbuffer.h"

namespace sngconv {

// How a channel starts, as the song's record has it: what the conversion
// found at the very start of the song (nothing where it found none), and
// whether it has yet met the channel's first program change, volume and pan
// (only those can be starting values).
struct ChannelStart {
    std::optional<std::int16_t> bank;    // bank code of the starting program
    std::optional<std::int16_t> program;
    std::optional<std::int16_t> volume;  // controller 7's value
    std::optional<std::int16_t> pan;     // on the record's scale 0..30
    bool firstprogram = true;
    bool firstvolume = true;
    bool firstpan = true;
};

// The song-wide settings that go into song 0's record, the 17 tracks, and
// the bookkeeping that the loading passes and the event conversion share.
// The loading passes and the conversion read and set the data members
// directly; channels are numbered 0 to 15 (MIDI channels 1 to 16).
//
// The song image owns the swap file of the run; its track buffers move
// their measures there and read them back. The file goes when the image
// goes.
class SongImage {
public:
    // `createswap` makes the swap file (the system's temporary file unless a
    // test says otherwise).
    explicit SongImage(SwapStore::Creator createswap = nullptr);
    SongImage(const SongImage&) = delete;
    SongImage& operator=(const SongImage&) = delete;

    // The tracks keep their first `count` bars (at least the 256 a song
    // stores); the conversion only counts what lies past them (for the end
    // records and the report). All are kept unless limited.
    void keepbars(int count);
    // Moves the measures of tracks 0 to 15 to the swap file (the song-wide
    // track stays in memory). Called after every successful loading pass.
    void swapout();
    // Stores sngformat::metercode(numerator, denominator) as the meter code of the
    // measure when track `track` (0 to 16) has that measure.
    void settimesig(int track, int measure, int numerator, int denominator);

    // Bytes of track data that writetracks() puts into the file, with the
    // padding of every track.
    std::uint64_t tracklength() const;
    // A track has measures beyond index 255, which the file cannot hold, or
    // events were dropped because they lay past the last measure a track can
    // count (measuresdropped_).
    bool hasunstoredmeasures() const;

    // What SongFileWriter does with every song of a file, in this order.
    // Fills the song's record (a copy of the record template): name, tempo
    // and channel records, settling the channel defaults in the image.
    void fillrecord(sngformat::SongRecord& record);
    // The channels' programs, volumes and pans as the record stores them:
    // the drum kit on the drum channel, program 0, volume 100 and the centre
    // where the song set none.
    void settlechannels();
    // How channel `c` (0..15) starts.
    ChannelStart& channel(int c) { return channels_[std::size_t(c)]; }
    const ChannelStart& channel(int c) const { return channels_[std::size_t(c)]; }
    // Writes the 17 tracks at the current position of the song file, each
    // padded to 16 bytes, with a progress line each. `address` is the
    // address of the first track and moves past each one; it is stored as
    // address table entries `firstentry` + 1 to `firstentry` + 17 (the
    // song's track starts being entries `firstentry` to `firstentry` + 16).
    // Returns 1, or 0 after a failure (the reason is in the stream).
    int writetracks(SongStream& file, sngformat::AddressTable& addresstable, int firstentry, std::uint16_t& address,
                    messages::Messages& messages);

    SwapStore& swap() { return swap_; }

private:
    SwapStore swap_; // declared first: the tracks use it until they are gone
    std::array<ChannelStart, sngformat::channelcount> channels_;

public:
    // Tempo at the start of the song in beats per minute.
    std::int16_t tempo_ = 120;
    // Entry c is 1 when MIDI channel c has events in the file.
    std::array<std::uint8_t, sngformat::channelcount> channelused_{};
    // Song name, NUL-terminated, at most 10 characters; empty until set.
    std::array<char, sngformat::namelength + 1> name_{};
    // Track t = 0 to 15 holds MIDI channel t; track 16 is the song-wide track.
    std::array<TrackBuffer, sngformat::trackcount> tracks_;
    // Events were dropped because they lay past measure 32767.
    bool measuresdropped_ = false;
    // The song's bars, which every pass places its events in; made before
    // the first pass converts anything.
    std::optional<BarLayout> bars_;
    // What the conversion counted, for the report.
    Counts counts_;
};

} // namespace sngconv
