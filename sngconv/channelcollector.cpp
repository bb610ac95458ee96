#include "sngconv/channelcollector.h"

#include <new>

namespace sngconv {

// ---- The tempo map ---------------------------------------------------------------

PassTempoMap::PassTempoMap(const smfkit::FileImage& image, const char* filename, Messages& messages)
    : tempomap::TempoMap(image, filename), messages_(messages)
{
}

void PassTempoMap::error(const char* message)
{
    messages_.error(message);
}

void PassTempoMap::warning(const char* message)
{
    messages_.warning(message);
}

// ---- The collector -----------------------------------------------------------------

ChannelCollector::ChannelCollector(const char* midfile, SongImage& song, int channel, Messages& messages)
    : seqstore::EventCollector(midfile, nullptr), song_(&song), messages_(messages),
      passchannel_(static_cast<std::int16_t>(channel))
{
    prepare(midfile);
}

ChannelCollector::ChannelCollector(const smfkit::FileImage& snapshot, const char* midfile, SongImage& song, int channel,
                                   Messages& messages)
    : seqstore::EventCollector(snapshot, midfile), song_(&song), messages_(messages),
      passchannel_(static_cast<std::int16_t>(channel))
{
    prepare(midfile);
}

void ChannelCollector::prepare(const char* midfile)
{
    SongImage& song = *song_;
    Messages& messages = messages_;
    if (!isopen() || !image())
        return;
    // The map reads the same bytes; its result is not looked at, as its
    // problems are the reader's and have been reported.
    try {
        tempomap_ = std::make_unique<PassTempoMap>(*image(), midfile, messages);
    } catch (const std::bad_alloc&) {
        outofmemory(); // without a map no event can be placed
        return;
    }
    tempomap_->read();
    const int unitsperbeat = tempomap_->getunitsperbeat();
    if (song.bars_ || unitsperbeat <= 0)
        return;
    try {
        ownbars_.emplace(tempomap_->measures(), unitsperbeat, false);
    } catch (const std::bad_alloc&) {
        outofmemory();
    }
}

const BarLayout* ChannelCollector::bars() const
{
    if (song_->bars_)
        return &*song_->bars_;
    return ownbars_ ? &*ownbars_ : nullptr;
}

ChannelCollector::~ChannelCollector() = default;

int ChannelCollector::channelseen(int channel) const
{
    return channel >= 0 && channel < 16 ? seenchannels_[channel] : 0;
}

void ChannelCollector::error(const char* message)
{
    messages_.error(message);
}

void ChannelCollector::warning(const char* message)
{
    messages_.warning(message);
}

int ChannelCollector::mergestart()
{
    started_ = seqstore::EventCollector::mergestart() != 0;
    return started_ ? 1 : 0;
}

int ChannelCollector::read()
{
    if (seqstore::EventCollector::read())
        return 1;
    // A failure after the header and the track list is damage inside a
    // track (its error has been reported): what was read before it is kept
    // as if the file ended there. The pending events are handed on, the
    // notes still open end at the time reached.
    if (started_ && !nomemory_) {
        eof_ = false;
        finishevents();
        salvaged_ = true;
    }
    return 0;
}

// ---- The receiver --------------------------------------------------------------------

void ChannelCollector::beginevents() {}

void ChannelCollector::unmatchedstop(seqstore::NoteEvent*)
{
    // Redundant note-offs are common; one that stops nothing says nothing.
}

void ChannelCollector::unstoppednotes()
{
    // Handed on as they are, before the collector stops them at the end
    // time: a note never stopped is converted as a note without an end.
    while (seqstore::MidiEvent* event = pending().first()) {
        deliver(event);
        discard(event);
    }
}

void ChannelCollector::endevents()
{
    stamptimesigs();
}

void ChannelCollector::outofmemory()
{
    nomemory_ = true;
    messages_.outofmemory();
    seqstore::EventCollector::outofmemory();
}

// Each bar of the pass's own track gets its meter.
void ChannelCollector::stamptimesigs()
{
    const BarLayout* layout = bars();
    if (!layout || passchannel_ < 0 || passchannel_ >= trackcount)
        return;
    const int track = passchannel_;
    const int count = song_->tracks_[track].measurecount();
    for (int i = 0; i < count; ++i) {
        const Meter meter = layout->meter(i);
        song_->settimesig(track, i, meter.numerator, meter.denominator);
    }
}

} // namespace sngconv
