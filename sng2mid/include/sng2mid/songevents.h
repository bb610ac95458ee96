// A song's tracks as MIDI events on the song's timeline (96 units per beat).
//
// A note that a song file stores over several bars (its first event "goes
// on", the next ones come "from earlier") becomes one note from its start to
// its end. A note whose continuation is missing from the next bar ends at
// the end of the last bar that holds it; a continuation without its start
// begins at the start of its bar. A note never ends before it starts (a
// bar may hold positions past its own end, when the converter had to round
// a measure to whole sixteenths; such an event lies in the next bar's time).
#pragma once

#include <cstdint>
#include <vector>

#include "sng2mid/timeline.h"
#include "sngdump/song.h"

namespace sng2mid {

// One whole note; channel 0..15 (the track's), velocity as stored except
// that a stored 0 becomes 1 (a MIDI note-on of velocity 0 is a note-off).
struct Note {
    int channel = 0;
    int key = 0;
    int velocity = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// Every other event a track can hold, at its time.
struct ChannelEvent {
    enum class Kind { program, control, pitchbend, aftertouch, polyaftertouch };
    Kind kind = Kind::control;
    std::uint32_t time = 0;
    int data1 = 0; // program, controller, bend value 0..16383, pressure, or key
    int data2 = 0; // control value, or the key's pressure
};

struct TrackEvents {
    std::vector<Note> notes;           // in the order their first events are stored
    std::vector<ChannelEvent> events;  // in stored order
    int unconverted = 0;               // events of no kind that MIDI has
};

// The events of track t (0..15) of a song.
TrackEvents trackevents(const sngdump::Track& track, const BarTimeline& timeline);

// The tempo changes of the song-wide track: time and beats per minute.
struct TempoChange {
    std::uint32_t time = 0;
    int bpm = 120;
};
std::vector<TempoChange> tempochanges(const sngdump::Track& songwide, const BarTimeline& timeline);

// Every note of a song, track by track.
std::vector<Note> songnotes(const sngdump::SongSlot& song);

} // namespace sng2mid
