// The emitters: the i3 events and song settings of converted MIDI events,
// addressed to the song image by channel.
//
// Every emitter takes the song image first; `channel` is a MIDI channel
// 0..15 (the caller guarantees it); measures and positions are signed 16-bit
// values as the encoders take them. An emitter that appends an event returns
// the encoder's result (1 appended, 0 not); one that only changes a song
// setting returns 1. Tracks grow on demand to hold the measure.
#pragma once

#include <cstdint>

#include "sngconv/encoders.h"
#include "sngconv/songimage.h"

namespace sngconv {

// Makes track `track` (0..16) hold at least `count` measures. Counts outside
// 0..32767 change nothing; a failed growth shows up as a failed append.
void growtrack(SongImage& song, int track, int count);
// The same where the track is known to be 0..16: most calls find the track
// long enough.
inline void growtrackto(SongImage& song, int track, int count)
{
    if (count > song.tracks_[track].measurecount())
        growtrack(song, track, count);
}

// Names the song after `text` unless it has a name already: the text folded
// to printable ASCII (namefold) and cut to namelength characters. A null
// text, or one that folds to nothing or only spaces, changes nothing. True
// when it named the song.
bool setsongname(SongImage& song, const char* text);

// Names a song that has no name yet after its MIDI file: the file name's
// last component without its last extension, as setsongname takes it.
// Standard input ("-") names nothing.
bool namesongafterfile(SongImage& song, const char* midfile);

// A note, one event per measure it touches (see putnote). The conversion
// puts its notes in bar by bar as it reads them (ChannelBars).
int emitnote(SongImage& song, int channel, const Note& note);

// A tempo in beats per minute, clamped to 40..240 (counted in the song's
// counts when it had to be). At the very start of the song (measure 0,
// position 0) it is the song's tempo and no event (a later tempo at that
// place replaces it, and the start tempo before clamping is kept when it was
// clamped); elsewhere a tempo event on the song-wide track.
int emittempo(SongImage& song, std::int16_t measure, std::int16_t pos, std::int32_t bpm);

int emitpitch(SongImage& song, int channel, std::int16_t measure, std::int16_t pos, std::int16_t value);
int emitaftertouch(SongImage& song, int channel, std::int16_t measure, std::int16_t pos, std::int16_t pressure);
int emitpolyaftertouch(SongImage& song, int channel, std::int16_t measure, std::int16_t pos, std::int16_t key,
                       std::int16_t pressure);

// A program change. The channel's first one, when it lies at the very start
// of the song, is the channel's starting program instead of an event; every
// other one is an event. The drum channel always gets the drum kit.
int emitprogram(SongImage& song, int channel, std::int16_t measure, std::int16_t pos, std::int16_t bankmsb,
                std::int16_t banklsb, std::int16_t program);

// A control change. The channel's first volume (7) and first pan (10), when
// they lie at the very start of the song, are its starting values (the pan
// scaled to 0..30) instead of events; bank select (0, 32) at the start is
// dropped. Everything else is an event with the MIDI controller number and
// value unchanged (a pan event is not scaled).
int emitcontrol(SongImage& song, int channel, std::int16_t measure, std::int16_t pos, std::int16_t controller,
                std::int16_t value);

} // namespace sngconv
