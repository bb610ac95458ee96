// The 4-byte events of an i3 track (their bytes: sngformat/events.h),
// appended to one measure of a track. Positions are in 1/96-beat units from
// the start of the measure; an encoder keeps the low 9 bits of the position
// it is given.
//
// The encoders do not grow the track: the caller first makes the track hold
// the measure (TrackBuffer::ensuremeasures(measure + 1)); otherwise the
// append fails. Each returns 1 when its bytes were appended and 0 when not;
// none prints anything. Data bytes take the low 8 bits of their arguments.
#pragma once

#include <cstdint>

#include "sngconv/trackbuffer.h"
#include "sngformat/events.h"

namespace sngconv {

// A note: from a position in its first measure to a position in its last.
// With `nostart` it has no start of its own (it sounds from before its
// first measure); with `noend` it has no end (it goes on past its first
// measure, which is then its only one).
struct Note {
    std::int16_t firstmeasure = 0;
    std::int16_t startpos = 0;
    std::int16_t lastmeasure = 0;
    std::int16_t endpos = 0;
    std::int16_t key = 0;
    std::int16_t velocity = 0;
    bool nostart = false;
    bool noend = false;
};

// A note's event in one measure: its start and end in the measure, each
// continuedposition where the note comes from or goes on into another one.
struct NotePiece {
    std::int16_t start;
    std::int16_t end;
    std::int16_t key;
    std::int16_t velocity;
};
// Its 4 bytes: the length is the end less the start, or the end where the
// start is 510, or 510 where the end is. Velocities are clamped to 0..127.
sngformat::EventBytes noteevent(const NotePiece& piece);

// One note event in every measure from the note's first measure to its
// last: in the first with its start, in the last with its end, and 510 for
// the start or the length where the note comes from or goes on into
// another measure. Stops at the first measure whose append fails, keeping
// the events appended before; a first measure after the last appends
// nothing and succeeds.
int putnote(TrackBuffer& track, const Note& note);
// Pitch bend, value 0..16383 with 8192 the centre: bits 6..0, then 13..7.
int putpitch(TrackBuffer& track, std::int16_t measure, std::int16_t pos, std::int16_t value);
int putaftertouch(TrackBuffer& track, std::int16_t measure, std::int16_t pos, std::int16_t pressure);
// Program 0..127, 128 for the drum kit; bank code 0 normal, 2 drums.
int putprogram(TrackBuffer& track, std::int16_t measure, std::int16_t pos, std::int16_t bankcode, std::int16_t program);
int putcontrol(TrackBuffer& track, std::int16_t measure, std::int16_t pos, std::int16_t controller, std::int16_t value);
int putpolyaftertouch(TrackBuffer& track, std::int16_t measure, std::int16_t pos, std::int16_t key, std::int16_t pressure);
// A tempo change, for the song-wide track: controller 107 with the value
// bpm - 30. The caller clamps the tempo to 40..240 first.
int puttempo(TrackBuffer& track, std::int16_t measure, std::int16_t pos, std::int16_t bpm);

} // namespace sngconv
