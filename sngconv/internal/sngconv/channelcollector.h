// ChannelCollector: the reading of the MIDI file that converts it.
//
// The collector reads the file merged in time order and converts each event
// as it is read: a channel event goes into its bar on the track of its
// channel (0..15, see ChannelBars: a note is put in at its start and
// completed at its stop), an event without a channel (tempo, song name) on
// the song-wide track 16 or into the song's settings. Every channel of which
// an event reaches the conversion is marked as seen. The bars of a channel
// track that no later event can change go to the swap file as the reading
// goes on; bars past those the song keeps (SongImage::keptbars_) are only
// counted.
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
#include <new>
#include <vector>

#include "messages/messages.h"
#include "messages/reporting.h"
#include "smfkit/mergereader.h"
#include "sngconv/barlayout.h"
#include "sngconv/channelbars.h"
#include "sngconv/songimage.h"
#include "sngconv/tempoclock.h"

namespace sngconv {

class ChannelCollector : public messages::Reporting<smfkit::MidiMergeReader> {
public:
    // Reads the bytes of `image` (borrowed; `midfile` is its name) into
    // `song`, whose bars are laid out.
    ChannelCollector(const smfkit::FileImage& image, const char* midfile, SongImage& song,
                     messages::Messages& messages);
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

    // Memory ran out: "out of memory", and the reading stops with nothing
    // salvaged.
    virtual void outofmemory();

    int mergestart() override;

    // ---- The events converted ----------------------------------------------
    void text(int type, int length, const char* name, const unsigned char* data) override;
    void tempo(std::int32_t msperbeat) override;
    void keysignature(int sharps, int minor) override;
    void program(int channel, int program) override;
    void control(int channel, int controller, int value) override;
    void pitchbend(int channel, int value) override;
    void polyaftertouch(int channel, int key, int pressure) override;
    void aftertouch(int channel, int pressure) override;
    // Every note-on and note-off is counted too. A note-off that stops no
    // sounding note is dropped (and counted).
    void noteon(int channel, int key, int velocity) override;
    void noteoff(int channel, int key, int velocity) override;
    // The notes still sounding stay notes without an end; every bar of every
    // track gets its meter.
    void endoffile() override;

    // ---- Counted as the reading meets them (the song's counts) -----------------
    // What the song file cannot hold: system exclusive messages, and meta
    // events other than texts, tempos, time and key signatures and ends of
    // track (a meta event that the reader could not take as its type counts
    // by its type).
    void sysex(int length, const unsigned char* data) override;
    void sysexfile(std::FILE* file, std::int32_t offset, std::int32_t length) override;
    void meta(int type, int length, const unsigned char* data) override;
    void metafile(int type, std::FILE* file, std::int32_t offset, std::int32_t length) override;
    void sequencenumber(int number) override;
    void channelprefix(int number) override;
    void port(int port) override;
    void smpteoffset(int rate, int hours, int minutes, int seconds, int frames, int subframes) override;

private:
    // Where the current time falls; events mostly share their times.
    struct Place {
        std::int64_t bar; // as laid out, for the counts
        std::int16_t measure; // as the tracks take it
        std::int16_t pos;
    };
    const Place& here()
    {
        if (placetime_ != std::int64_t(std::uint32_t(time_)))
            locate();
        return place_;
    }
    // Finds the place of a time the reading has newly reached.
    void locate();
    // The layout, when events can be placed: null without bars or units per
    // beat. Marks the channel (0..15) as seen first.
    const BarLayout* placing(int channel);
    // The place of a channel event that may go into its track, with the
    // channel's cursor moved there; null when nothing is placed.
    const Place* channelplace(int channel);
    std::int16_t datavalue(int value);
    void countmeta(int type);
    void finish();
    void stamptimesigs();
    // Runs f; an allocation failure in it stops the reading.
    template <class F>
    void guarded(F&& f)
    {
        try {
            f();
        } catch (const std::bad_alloc&) {
            outofmemory();
            eof_ = true; // reading stops whatever an override did
        }
    }

    SongImage* song_;
    std::vector<ChannelBars> channels_;
    std::array<std::uint8_t, 16> seenchannels_{};
    std::array<std::uint8_t, 16> bankmsb_{}; // last bank select (controller 0) per channel
    std::array<std::uint8_t, 16> banklsb_{}; // last bank select low part (controller 32)
    Place place_{0, 0, 0};
    std::int64_t placetime_ = -1; // the time place_ is of
    bool started_ = false;  // the header and the track list were read
    bool nomemory_ = false; // memory ran out: nothing is salvaged
    bool salvaged_ = false;
    bool finished_ = false;
    TempoClock tempoclock_; // what clamped tempos change in the playing time
};

} // namespace sngconv
