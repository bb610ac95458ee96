/*
 * Splits a song's timeline into plain notes, channel events and tempo changes with unsigned 32-bit
 * times. One track's notes go into one list and its other events into another, both in timeline
 * order, because nothing here sorts; only the times relate the two lists. Events whose data no
 * MIDI event can hold are counted in unconverted rather than written.
 */
#include "sng2mid/songevents.h"

namespace sng2mid {

namespace {

using sngdump::EventKind;

// MIDI reads a note-on of velocity 0 as a note-off, so a stored 0 goes out as 1 and the note still
// sounds.
int midivelocity(int stored) { return stored == 0 ? 1 : stored; }

Note midinote(const sngdump::Note& n)
{
    return Note{n.track, n.key, midivelocity(n.velocity), static_cast<std::uint32_t>(n.start),
                static_cast<std::uint32_t>(n.end)};
}

} // namespace

TrackEvents trackevents(const sngdump::Timeline& timeline, int track)
{
    TrackEvents out;
    for (const sngdump::Note& n : timeline.notes)
        if (n.track == track)
            out.notes.push_back(midinote(n));
    for (const sngdump::TimedEvent& t : timeline.events) {
        if (t.track != track)
            continue;
        const sngdump::Event& e = t.event;
        const auto time = static_cast<std::uint32_t>(t.time);
        switch (e.kind) {
        case EventKind::note:
            break;
        case EventKind::program:
            // The drum kit (128) is the standard kit, program 0.
            out.events.push_back({ChannelEvent::Kind::program, time, e.program() <= 127 ? e.program() : 0, 0});
            break;
        case EventKind::control:
        case EventKind::tempo: // controller 107 off the song-wide track is a plain controller
            // A MIDI data byte has seven bits: 127 fits, 128 would read as a status byte, so such
            // an event is counted and left out.
            if (e.controller() <= 127 && e.value() <= 127)
                out.events.push_back({ChannelEvent::Kind::control, time, e.controller(), e.value()});
            else
                ++out.unconverted;
            break;
        case EventKind::pitchbend:
            // The song's bend is signed around 0, while MIDI's 14-bit value is centred on 8192: a
            // bend of 512 becomes 8704.
            out.events.push_back({ChannelEvent::Kind::pitchbend, time, e.bend() + 8192, 0});
            break;
        case EventKind::aftertouch:
            if (e.pressure() <= 127)
                out.events.push_back({ChannelEvent::Kind::aftertouch, time, e.pressure(), 0});
            else
                ++out.unconverted;
            break;
        case EventKind::polyaftertouch:
            if (e.polykey() <= 127 && e.pressure() <= 127)
                out.events.push_back({ChannelEvent::Kind::polyaftertouch, time, e.polykey(), e.pressure()});
            else
                ++out.unconverted;
            break;
        case EventKind::unknown:
            ++out.unconverted;
            break;
        }
    }
    return out;
}

std::vector<TempoChange> tempochanges(const sngdump::Timeline& timeline)
{
    std::vector<TempoChange> out;
    // A tempo event on another track is passed over, since trackevents gives it out as a
    // controller.
    for (const sngdump::TimedEvent& t : timeline.events)
        if (t.track == sngdump::songwidetrack && t.event.kind == EventKind::tempo)
            out.push_back({static_cast<std::uint32_t>(t.time), t.event.bpm()});
    return out;
}

std::vector<Note> songnotes(const sngdump::SongSlot& song)
{
    std::vector<Note> out;
    for (const sngdump::Note& n : sngdump::songtimeline(song).notes)
        out.push_back(midinote(n));
    return out;
}

} // namespace sng2mid
