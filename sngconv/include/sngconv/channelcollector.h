// ChannelCollector: the reading of the MIDI file that converts it.
//
// The collector reads the file merged in time order and hands each complete
// event to takeevent(), the event conversion, which puts it on the track of
// its channel (0..15) or, for the events without a channel (tempo, song
// name), on the song-wide track 16 and the song's settings. A channel's
// events wait only for that channel's open notes. Every channel of which an
// event reaches the conversion is marked as seen. The bars of a channel
// track that no later event can change go to the swap file as the reading
// goes on.
//
// Events are placed in the song's bars (SongImage::bars_), laid out before
// the reading. The song's counts (SongImage::counts_) are made here too,
// each event counted once: what the reading meets, what the conversion
// stores and what it drops. Everything the reading has to say goes to the
// conversion's Messages: the reader's errors and warnings, and "out of
// memory".
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>

#include "seqstore/eventcollector.h"
#include "sngconv/barlayout.h"
#include "sngconv/messages.h"
#include "sngconv/reporting.h"
#include "sngconv/songimage.h"
#include "sngconv/tempoclock.h"

namespace sngconv {

class ChannelCollector : public Reporting<seqstore::EventCollector> {
public:
    // Reads the bytes of `image` (borrowed; `midfile` is its name) into
    // `song`, whose bars are laid out.
    ChannelCollector(const smfkit::FileImage& image, const char* midfile, SongImage& song, Messages& messages);
    ~ChannelCollector() override;

    // Reads the whole file and converts its events: 1 when the file was read
    // to its end. When reading fails after the header and the track list were
    // read (a damaged or truncated file), everything read before the damage
    // is still converted as at the end of a file, salvaged() tells so, and
    // the result is 0.
    int read() override;
    bool salvaged() const { return salvaged_; }

    // 1 when an event of MIDI channel 0..15 reached the conversion; 0 for
    // any other channel number.
    int channelseen(int channel) const;

    // ---- The event collector's receiver ---------------------------------------
    // The event conversion.
    int takeevent(seqstore::MidiEvent* event) override;
    // A note-off without a note-on stops nothing and is dropped.
    void unmatchedstop(seqstore::NoteEvent* noteoff) override;
    // Notes never stopped reach the conversion as notes without an end.
    void unstoppednotes() override;
    // Stamps every bar of every track with its meter.
    void endevents() override;
    void outofmemory() override;

    int mergestart() override;

    // ---- Counted as the reading meets them (the song's counts) -----------------
    // Every note-on and note-off, then made into notes by the collector.
    void noteon(int channel, int key, int velocity) override;
    void noteoff(int channel, int key, int velocity) override;
    // What the song file cannot hold and the collector makes no record of:
    // system exclusive messages, and meta events other than texts, tempos,
    // time and key signatures and ends of track (a meta event that the
    // reader could not take as its type counts by its type).
    void sysex(int length, const unsigned char* data) override;
    void sysexfile(std::FILE* file, std::int32_t offset, std::int32_t length) override;
    void meta(int type, int length, const unsigned char* data) override;
    void metafile(int type, std::FILE* file, std::int32_t offset, std::int32_t length) override;
    void sequencenumber(int number) override;
    void channelprefix(int channel) override;
    void port(int port) override;
    void smpteoffset(int rate, int hours, int minutes, int seconds, int frames, int subframes) override;

private:
    void convertnote(int channel, const seqstore::NoteEvent& note);
    // An event of `channel` that starts in `bar` has been converted.
    void leftbehind(int channel, std::int16_t bar);
    // Bars of a channel that are done go to the swap file this many at a time.
    static constexpr int swapbatch = 16;
    std::int16_t datavalue(int value);
    void countmeta(int type);
    void stamptimesigs();

    SongImage* song_;
    std::array<std::uint8_t, 16> seenchannels_{};
    std::array<std::uint8_t, 16> bankmsb_{}; // last bank select (controller 0) per channel
    std::array<std::uint8_t, 16> banklsb_{}; // last bank select low part (controller 32)
    std::array<std::int16_t, channelcount> done_{}; // per channel, the bars before this one are swapped out
    bool started_ = false;  // the header and the track list were read
    bool nomemory_ = false; // memory ran out: nothing is salvaged
    bool salvaged_ = false;
    TempoClock tempoclock_;
};

} // namespace sngconv
