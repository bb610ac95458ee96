// A song's tracks as MIDI events on the song's time line (96 units per
// beat), as sngdump/timeline.h reads it: notes whole over bar lines, every
// other event at its time.
#pragma once

#include <cstdint>
#include <vector>

#include "sng2mid/timeline.h"
#include "sngdump/song.h"
#include "sngdump/timeline.h"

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
    std::vector<ChannelEvent> events;  // in time order
    int unconverted = 0;               // events of no kind that MIDI has
};

// The events of track t (0..15) of a song.
TrackEvents trackevents(const sngdump::Timeline& timeline, int track);

// The tempo changes of the song-wide track: time and beats per minute.
struct TempoChange {
    std::uint32_t time = 0;
    int bpm = 120;
};
std::vector<TempoChange> tempochanges(const sngdump::Timeline& timeline);

// Every note of a song, track by track.
std::vector<Note> songnotes(const sngdump::SongSlot& song);

} // namespace sng2mid
