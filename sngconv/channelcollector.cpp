#include "sngconv/channelcollector.h"

namespace sngconv {

ChannelCollector::ChannelCollector(const smfkit::FileImage& image, const char* midfile, SongImage& song,
                                   Messages& messages)
    : Reporting(messages, image, nullptr, seqstore::Holding::perchannel, midfile), song_(&song)
{
    // System exclusive messages are only counted: the known ones (GM, GS
    // and XG resets) need not be told apart.
    options_ |= smfkit::option::nosysexmatch;
}

ChannelCollector::~ChannelCollector() = default;

int ChannelCollector::channelseen(int channel) const
{
    return channel >= 0 && channel < 16 ? seenchannels_[channel] : 0;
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

void ChannelCollector::unmatchedstop(seqstore::NoteEvent*)
{
    // Redundant note-offs are common; one that stops nothing says nothing
    // and is only counted.
    ++song_->counts_.strayoffs;
}

void ChannelCollector::unstoppednotes()
{
    // Handed on as they are, before the collector stops them at the end
    // time: a note never stopped is converted as a note without an end.
    while (seqstore::MidiEvent* event = firstpending()) {
        if (const auto* note = seqstore::as<seqstore::NoteEvent>(event); note && !note->isstopped())
            ++song_->counts_.notesneverstopped;
        deliver(event);
        discard(event);
    }
}

void ChannelCollector::endevents()
{
    stamptimesigs();
    if (unitsperbeat_ > 0)
        tempoclock_.finish(song_->counts_, unitsperbeat_);
}

void ChannelCollector::outofmemory()
{
    nomemory_ = true;
    messages_.outofmemory();
    seqstore::EventCollector::outofmemory();
}

// A channel's events come in the order of their starts, and an event
// changes only the bars from its start on: the bars before `bar` are done,
// and they go to the swap file a few at a time, in one write each, so that
// the whole song is not in memory at the end of the reading. (Were a bar
// changed again all the same, it would be read back first: the bytes stay
// right either way.)
void ChannelCollector::leftbehind(int channel, std::int16_t bar)
{
    if (channel < 0 || channel >= channelcount || bar - done_[channel] < swapbatch)
        return;
    song_->tracks_[channel].swapout(static_cast<std::size_t>(done_[channel]), static_cast<std::size_t>(bar));
    done_[channel] = bar;
}

// Each bar of each track gets its meter.
void ChannelCollector::stamptimesigs()
{
    if (!song_->bars_)
        return;
    const BarLayout& layout = *song_->bars_;
    for (int track = 0; track < trackcount; ++track) {
        const int count = song_->tracks_[track].measurecount();
        for (int i = 0; i < count; ++i) {
            const Meter meter = layout.meter(i);
            song_->settimesig(track, i, meter.numerator, meter.denominator);
        }
    }
}

} // namespace sngconv
