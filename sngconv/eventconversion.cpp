// The event conversion: each MIDI event becomes i3 events in the track of
// its channel or a song setting, as the reading meets it.
#include <cstdint>
#include <string>

#include "smfkit/metatypes.h"
#include "sngconv/channelcollector.h"
#include "sngconv/conversion.h"
#include "sngconv/emitters.h"
#include "tempomap/changes.h"

namespace sngconv {

namespace {

constexpr int firsttrackchunk = 1; // the song name comes from here only
constexpr std::int16_t bendcentre = 8192;

} // namespace

void ChannelCollector::locate()
{
    const BarPlace at = song_->bars_->at(std::uint32_t(time_));
    // Positions lie inside their bar, below 510.
    place_ = {at.bar, measureindex(at.bar), static_cast<std::int16_t>(at.pos)};
    placetime_ = std::uint32_t(time_);
}

const BarLayout* ChannelCollector::placing(int channel)
{
    if (channel >= 0 && channel < sngformat::channelcount)
        seenchannels_[channel] = 1;
    // Without bars (memory ran out) or units per beat (refused before the
    // reading) there is nothing to place the event with.
    if (!song_->bars_ || unitsperbeat_ <= 0)
        return nullptr;
    return &*song_->bars_;
}

const ChannelCollector::Place* ChannelCollector::channelplace(int channel)
{
    if (!placing(channel))
        return nullptr;
    const Place& at = here();
    tempoclock_.reach(std::uint32_t(time_), at.bar);
    channels_[channel].reach(at.measure);
    return &at;
}

// A data value as the song stores it (see databyte), counted when a damaged
// file gave more than 127.
std::int16_t ChannelCollector::datavalue(int value)
{
    if (value > largestdatavalue)
        ++song_->counts_.datavalues;
    return databyte(value);
}

void ChannelCollector::text(int type, int length, const char*, const unsigned char* data)
{
    // The song is named after the first track name of the first chunk;
    // every other text is dropped, and counted. The text ends at its length
    // or at its first zero byte.
    if (!placing(-1)) {
        return;
    }
    guarded([&] {
        bool named = false;
        if (data && type == smfkit::metatype::trackname && track_ == firsttrackchunk) {
            const std::size_t limit = length > 0 ? std::size_t(length) : 0;
            std::string name(reinterpret_cast<const char*>(data), limit);
            name.resize(name.find('\0') == std::string::npos ? name.size() : name.find('\0'));
            named = setsongname(*song_, name.c_str());
        }
        if (!named)
            ++song_->counts_.texts;
    });
}

void ChannelCollector::tempo(std::int32_t msperbeat)
{
    if (!placing(-1))
        return;
    const Place& at = here();
    // Beats per minute as a tempo event of the MIDI file gives them.
    const std::int32_t bpm = tempomap::beatsperminute(msperbeat);
    tempoclock_.reach(std::uint32_t(time_), at.bar);
    tempoclock_.change(std::uint32_t(time_), msperbeat, bpm);
    emittempo(*song_, at.measure, at.pos, bpm);
}

void ChannelCollector::keysignature(int, int)
{
    if (placing(-1))
        ++song_->counts_.keysignatures;
}

void ChannelCollector::program(int channel, int program)
{
    if (const Place* at = channelplace(channel))
        emitprogram(*song_, channel, at->measure, at->pos, bankmsb_[channel], banklsb_[channel], datavalue(program));
}

void ChannelCollector::control(int channel, int controller, int value)
{
    // Bank select is remembered for the program changes, never emitted.
    if (controller == bankselectcontroller || controller == bankselectlowcontroller) {
        if (placing(channel)) {
            tempoclock_.reach(std::uint32_t(time_), here().bar);
            (controller == bankselectcontroller ? bankmsb_ : banklsb_)[channel] = std::uint8_t(value);
        }
        return;
    }
    if (const Place* at = channelplace(channel))
        emitcontrol(*song_, channel, at->measure, at->pos, datavalue(controller), datavalue(value));
}

void ChannelCollector::pitchbend(int channel, int value)
{
    if (const Place* at = channelplace(channel))
        emitpitch(*song_, channel, at->measure, at->pos, static_cast<std::int16_t>(value - 8192 + bendcentre));
}

void ChannelCollector::aftertouch(int channel, int pressure)
{
    if (const Place* at = channelplace(channel))
        emitaftertouch(*song_, channel, at->measure, at->pos, datavalue(pressure));
}

void ChannelCollector::polyaftertouch(int channel, int key, int pressure)
{
    if (const Place* at = channelplace(channel)) {
        const std::int16_t k = datavalue(key);
        emitpolyaftertouch(*song_, channel, at->measure, at->pos, k, datavalue(pressure));
    }
}

// A note is put into its bar at its start and completed at its stop; a note
// without a stop stays one event that goes on in its first bar.
void ChannelCollector::noteon(int channel, int key, int velocity)
{
    ++song_->counts_.noteons;
    const bool place = placing(channel) != nullptr;
    guarded([&] {
        NoteStart note{std::uint32_t(time_), track_, std::uint8_t(key), std::uint8_t(velocity), 0, 0};
        if (place) {
            const Place& at = here();
            note.bar = at.measure;
            note.pos = at.pos;
            tempoclock_.reach(note.time, at.bar);
            song_->counts_.note(at.bar);
            datavalue(key);
            datavalue(velocity);
        }
        channels_[channel].start(note, place);
    });
}

void ChannelCollector::noteoff(int channel, int key, int)
{
    ++song_->counts_.noteoffs;
    const BarLayout* layout = song_->bars_ && unitsperbeat_ > 0 ? &*song_->bars_ : nullptr;
    BarPlace at{0, 0};
    if (layout) {
        const Place& p = here();
        at = {p.bar, p.pos};
    }
    bool stopped = false;
    guarded([&] { stopped = channels_[channel].stop(std::uint8_t(key), track_, at, layout); });
    if (stopped && layout)
        tempoclock_.reach(std::uint32_t(time_), at.bar);
    // Redundant note-offs are common; one that stops nothing says nothing
    // and is only counted.
    if (!stopped && !eof_)
        ++song_->counts_.strayoffs;
}

} // namespace sngconv
