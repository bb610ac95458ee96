// The event conversion: each complete MIDI event becomes i3 events in the
// track of its channel or a song setting.
#include <cstdint>

#include "smfkit/metatypes.h"
#include "sngconv/channelcollector.h"
#include "sngconv/conversion.h"
#include "sngconv/emitters.h"

namespace sngconv {

namespace {

using namespace seqstore;

constexpr int firsttrackchunk = 1; // the song name comes from here only
constexpr std::int16_t bendcentre = 8192;

// Where an event falls, as the emitters take it.
struct Place {
    std::int16_t bar;
    std::int16_t pos;
};

Place placed(const BarPlace& at)
{
    // Positions lie inside their bar, below 510.
    return {measureindex(at.bar), static_cast<std::int16_t>(at.pos)};
}

} // namespace

int ChannelCollector::takeevent(MidiEvent* event)
{
    if (!event || event->channel_ > 16)
        return 0;
    // Events without a channel belong to the song-wide track.
    int channel = songwidetrack;
    if (event->channel_ != 0) {
        channel = event->channel_ - 1;
        seenchannels_[channel] = 1;
    }
    // Without bars (memory ran out) or units per beat (refused before the
    // reading) there is nothing to place the event with.
    const BarLayout* layout = song_->bars_ ? &*song_->bars_ : nullptr;
    if (!layout || unitsperbeat_ <= 0)
        return 0;

    if (auto* note = as<NoteEvent>(event)) {
        convertnote(channel, *note);
        return 1;
    }
    if (auto* text = as<TextEvent>(event)) {
        // The song is named after the first track name of the first chunk;
        // every other text is dropped, and counted.
        if (!(text->texttype_ == smfkit::metatype::trackname && text->track_ == firsttrackchunk &&
              setsongname(*song_, text->text())))
            ++song_->counts_.texts;
        return 1;
    }
    if (as<KeyEvent>(event)) {
        ++song_->counts_.keysignatures;
        return 0;
    }
    switch (event->type()) {
    case TempoEvent::code:
    case PitchEvent::code:
    case ProgramEvent::code:
    case ControlEvent::code:
    case AftertouchEvent::code:
    case PolyaftertouchEvent::code:
        break;
    default:
        // Header, and time signature, which reaches the song through the
        // tempo map only.
        return 0;
    }

    const BarPlace where = layout->at(event->time_);
    tempoclock_.reach(event->time_, where.bar);
    const Place at = placed(where);
    leftbehind(channel, at.bar);
    const std::int16_t measure = at.bar;
    if (auto* tempo = as<TempoEvent>(event)) {
        tempoclock_.change(event->time_, tempo->msperbeat_, tempo->beatsperminute());
        return emittempo(*song_, measure, at.pos, tempo->beatsperminute());
    }
    if (auto* pitch = as<PitchEvent>(event))
        return emitpitch(*song_, channel, measure, at.pos, static_cast<std::int16_t>(pitch->bend_ + bendcentre));
    if (auto* program = as<ProgramEvent>(event))
        return emitprogram(*song_, channel, measure, at.pos, bankmsb_[channel], banklsb_[channel],
                           datavalue(program->program_));
    if (auto* control = as<ControlEvent>(event)) {
        // Bank select is remembered for the program changes, never emitted.
        if (control->controller_ == bankselectcontroller) {
            bankmsb_[channel] = control->value_;
            return 1;
        }
        if (control->controller_ == bankselectlowcontroller) {
            banklsb_[channel] = control->value_;
            return 1;
        }
        return emitcontrol(*song_, channel, measure, at.pos, datavalue(control->controller_),
                           datavalue(control->value_));
    }
    if (auto* aftertouch = as<AftertouchEvent>(event))
        return emitaftertouch(*song_, channel, measure, at.pos, datavalue(aftertouch->pressure_));
    auto* poly = as<PolyaftertouchEvent>(event);
    return emitpolyaftertouch(*song_, channel, measure, at.pos, datavalue(poly->key_), datavalue(poly->pressure_));
}

// A data value as the song stores it (see databyte), counted when a damaged
// file gave more than 127.
std::int16_t ChannelCollector::datavalue(int value)
{
    if (value > largestdatavalue)
        ++song_->counts_.datavalues;
    return databyte(value);
}

// A note without a start is held from the start of the song; a note
// without a stop is one event that goes on in its first bar.
void ChannelCollector::convertnote(int channel, const NoteEvent& note)
{
    const BarLayout& layout = *song_->bars_;
    BarPlace first{0, 0};
    const bool started = note.isstarted();
    if (started) {
        first = layout.at(note.time_);
        tempoclock_.reach(note.time_, first.bar);
    }

    BarPlace last = first;
    const bool stopped = note.isstopped();
    if (stopped) {
        last = layout.at(note.stoptime_);
        tempoclock_.reach(note.stoptime_, last.bar);
    }
    else
        last.pos = 0;

    // A note that ends on a bar line after its start bar ends with the bar
    // before: it does not reach into the next one.
    if (stopped && last.pos == 0 && last.bar > 0 && (!started || first.bar < last.bar)) {
        last.bar -= 1;
        last.pos = layout.length(last.bar);
    }

    const Place from = placed(first), to = placed(last);
    if (started)
        leftbehind(channel, from.bar);
    song_->counts_.note(first.bar);
    emitnote(*song_, channel, from.bar, from.pos, started ? 0 : 1, to.bar, to.pos, stopped ? 0 : 1,
             datavalue(note.key_), datavalue(note.velocity_));
}

} // namespace sngconv
