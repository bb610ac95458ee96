#include "sngconv/channelcollector.h"

#include <new>

namespace sngconv {

ChannelCollector::ChannelCollector(const smfkit::FileImage& image, const char* midfile, SongImage& song,
                                   messages::Messages& messages)
    : Reporting(messages, image, smfkit::modewindow, midfile), song_(&song)
{
    // System exclusive messages are only counted: the known ones (GM, GS
    // and XG resets) need not be told apart.
    options_ |= smfkit::option::nosysexmatch;
    channels_.reserve(sngformat::channelcount);
    for (int c = 0; c < sngformat::channelcount; ++c)
        channels_.emplace_back(song, c);
}

ChannelCollector::~ChannelCollector() = default;

int ChannelCollector::channelseen(int channel) const
{
    return channel >= 0 && channel < 16 ? seenchannels_[channel] : 0;
}

int ChannelCollector::mergestart()
{
    started_ = MidiMergeReader::mergestart() != 0;
    return started_ ? 1 : 0;
}

int ChannelCollector::read()
{
    if (MidiMergeReader::read())
        return 1;
    // A failure after the header and the track list is damage inside a
    // track (its error has been reported): what was read before it is kept
    // as if the file ended there; the notes still sounding have no end.
    if (started_ && !nomemory_) {
        eof_ = false;
        finish();
        salvaged_ = true;
    }
    return 0;
}

void ChannelCollector::outofmemory()
{
    nomemory_ = true;
    messages_.outofmemory();
    eof_ = true;
}

void ChannelCollector::endoffile()
{
    finish();
}

void ChannelCollector::finish()
{
    if (finished_)
        return;
    finished_ = true;
    guarded([this] {
        for (ChannelBars& channel : channels_)
            song_->counts_.notesneverstopped += channel.finish();
        stamptimesigs();
        if (unitsperbeat_ > 0)
            tempoclock_.finish(song_->counts_, unitsperbeat_);
    });
}

// Each bar of each track gets its meter.
void ChannelCollector::stamptimesigs()
{
    if (!song_->bars_)
        return;
    const BarLayout& layout = *song_->bars_;
    for (int track = 0; track < sngformat::trackcount; ++track) {
        const int count = song_->tracks_[track].keptmeasures();
        for (int i = 0; i < count; ++i) {
            const Meter meter = layout.meter(i);
            song_->settimesig(track, i, meter.numerator, meter.denominator);
        }
    }
}

} // namespace sngconv
