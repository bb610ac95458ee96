// ChannelCollector: one loading pass over the MIDI file, converting the
// events of one channel into the song image.
//
// A pass reads the whole file twice: once into a tempo map (tempo changes
// and time signatures of the first track chunk, which place events in
// measures), then merged in time order through the event collector, which
// hands each complete event to takeevent(), the event conversion. A pass
// converts only the events of its own channel: 0..15, or 16 for the
// song-wide events (tempo, song name) that carry no channel. Whatever the
// pass, every channel of which an event reaches the conversion is marked as
// seen, so that the song-wide pass tells which channel passes are needed.
//
// Everything the pass has to say goes to the conversion's Messages: the
// reader's and the tempo map's errors and warnings, and "out of memory".
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>

#include "seqstore/eventcollector.h"
#include "sngconv/barlayout.h"
#include "sngconv/messages.h"
#include "sngconv/songimage.h"
#include "tempomap/tempomap.h"

namespace sngconv {

// The pass of the song-wide events; its events go to track 16.
constexpr int songwidepass = 16;

// A tempo map whose problems are reported to the conversion's messages.
class PassTempoMap : public tempomap::TempoMap {
public:
    PassTempoMap(const smfkit::FileImage& image, const char* filename, Messages& messages);

    void error(const char* message) override;
    void warning(const char* message) override;

private:
    Messages& messages_;
};

// Where the song ends: the latest time of its notes (their stops, or starts
// when never stopped), controllers, programs, pitch bends, pressures and
// tempo changes. Texts, system exclusive and other meta events do not count.
struct SongEnd {
    bool found = false;
    std::uint32_t time = 0;
    void take(const seqstore::MidiEvent& event);
};

class ChannelCollector : public seqstore::EventCollector {
public:
    // Opens `midfile` for the pass of `channel` (0..16) and reads its tempo
    // map from the same bytes.
    ChannelCollector(const char* midfile, SongImage& song, int channel, Messages& messages);
    // The pass over `snapshot`, the bytes of `midfile` read once for the
    // whole conversion (borrowed: it must outlive the collector).
    ChannelCollector(const smfkit::FileImage& snapshot, const char* midfile, SongImage& song, int channel,
                     Messages& messages);
    ~ChannelCollector() override;

    // Reads the whole file and converts the pass's events: 1 when the file
    // was read to its end. When reading fails after the header and the track
    // list were read (a damaged or truncated file), everything read before
    // the damage is still converted as at the end of a file, salvaged()
    // tells so, and the result is 0.
    int read() override;
    bool salvaged() const { return salvaged_; }

    // 1 when an event of MIDI channel 0..15 reached the conversion; 0 for
    // any other channel number.
    int channelseen(int channel) const;
    // The pass's tempo map; null when the file did not open.
    const tempomap::TempoMap* tempomap() const { return tempomap_.get(); }
    // From now on the collector converts nothing: every event it hands on,
    // of whatever channel, only moves `end`.
    void findend(SongEnd& end) { songend_ = &end; }

    // ---- Diagnostics --------------------------------------------------------
    void error(const char* message) override;
    void warning(const char* message) override;

    // ---- The event collector's receiver ---------------------------------------
    void beginevents() override;
    // The event conversion.
    int takeevent(seqstore::MidiEvent* event) override;
    // A note-off without a note-on stops nothing and is dropped.
    void unmatchedstop(seqstore::NoteEvent* noteoff) override;
    // Notes never stopped reach the conversion as notes without an end.
    void unstoppednotes() override;
    // Stamps the time signatures of the pass's own track.
    void endevents() override;
    void outofmemory() override;

    int mergestart() override;

private:
    // What both constructors do once the reader is made: the tempo map and
    // the bars.
    void prepare(const char* midfile);
    // The song's bars, or those of this pass's own map when the song has
    // none (a pass on its own); null without a map.
    const BarLayout* bars() const;
    void convertnote(int channel, const seqstore::NoteEvent& note);
    void stamptimesigs();

    SongImage* song_;
    Messages& messages_;
    std::array<std::uint8_t, 16> seenchannels_{};
    std::int16_t passchannel_;
    std::array<std::uint8_t, 16> bankmsb_{}; // last bank select (controller 0) per channel
    std::array<std::uint8_t, 16> banklsb_{}; // last bank select low part (controller 32)
    std::unique_ptr<PassTempoMap> tempomap_;
    std::optional<BarLayout> ownbars_;
    SongEnd* songend_ = nullptr;
    bool started_ = false;  // the header and the track list were read
    bool nomemory_ = false; // memory ran out: nothing is salvaged
    bool salvaged_ = false;
};

// One loading pass: converts the events of `channel` (0..15, or 16 for the
// song-wide events) into the song image. A channel that no earlier pass found
// in use is skipped without a word. Otherwise prints the progress line "load
// midi channel %d  \r", reads the whole file, marks the channels in use and
// moves the finished measures to the swap file. The song-wide pass first
// lays out the song's bars (planbars), which every later pass places its
// events in. Returns 1 when the pass ran
// to its end or was skipped, 0 when reading failed (what a damaged file held
// before the damage is still converted and kept).
//
// With a `snapshot` (the bytes of `midfile` read once for the conversion)
// the pass reads those, so that every pass sees the same file whatever
// happens to it meanwhile; without one it reads the file by name.
int loadchannel(SongImage& song, const char* midfile, int channel, Messages& messages,
                const smfkit::FileImage* snapshot = nullptr);

// Lays out the song's bars before anything is converted: a reading of the
// file that converts and prints nothing finds where the song ends, which
// decides whether short measures are grouped. Warns when measures of the
// song had to be rounded to whole sixteenth notes.
// `snapshot` as for loadchannel().
void planbars(SongImage& song, const char* midfile, Messages& messages, const smfkit::FileImage* snapshot = nullptr);

} // namespace sngconv
