#include "sngconv/channelcollector.h"

#include <new>

namespace sngconv {

namespace {

constexpr int largestnumerator = 16; // that a meter code can hold

} // namespace

// ---- The tempo map ---------------------------------------------------------------

PassTempoMap::PassTempoMap(const char* filename, std::FILE* file, Messages& messages)
    : tempomap::TempoMap(filename, file), messages_(messages)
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
    if (!isopen())
        return;
    // The map reads the same open stream; its result is not looked at, as
    // its problems are the reader's and have been reported.
    try {
        tempomap_ = std::make_unique<PassTempoMap>(midfile, getfile(), messages);
    } catch (const std::bad_alloc&) {
        outofmemory(); // without a map no event can be placed
        return;
    }
    tempomap_->read();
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

void ChannelCollector::unmatchedstop(seqstore::NoteEvent* noteoff)
{
    if (seqstore::as<seqstore::NoteEvent>(noteoff))
        deliver(noteoff);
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

// Each measure of the pass's own track gets the time signature that lays it
// out; a measure that begins at a change in the middle of a measure is in
// the new time signature. The meter code has 4 bits for the numerator: a
// measure with a numerator above 16 keeps the code of 4/4, as a measure
// whose denominator the code cannot name gets it.
void ChannelCollector::stamptimesigs()
{
    if (!tempomap_ || passchannel_ < 0 || passchannel_ >= trackcount)
        return;
    const int track = passchannel_;
    const int count = song_->tracks_[track].measurecount();
    for (int i = 0; i < count; ++i) {
        const tempomap::MeasureInfo measure = tempomap_->measure(i);
        if (measure.numerator >= 1 && measure.numerator <= largestnumerator)
            song_->settimesig(track, i, measure.numerator, measure.denominator);
    }
}

} // namespace sngconv
