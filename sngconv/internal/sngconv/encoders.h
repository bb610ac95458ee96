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

// In a note event, as a start: the note began in an earlier measure; as a
// length: the note goes on past the end of this measure.
constexpr std::int16_t continuedposition = sngformat::continued;

// Kind codes in byte 1 of events other than notes.
using EventKind = sngformat::Kind;
constexpr EventKind pitchkind = sngformat::pitchbendkind;
constexpr EventKind aftertouchkind = sngformat::aftertouchkind;
constexpr EventKind programkind = sngformat::programkind;
constexpr EventKind controlkind = sngformat::controlkind;
constexpr EventKind polyaftertouchkind = sngformat::polyaftertouchkind;

// The controller that carries tempo changes on the song-wide track.
constexpr std::int16_t tempocontroller = sngformat::tempocontroller;

// One note event in every measure from firstmeasure to lastmeasure: in the
// first with its start, in the last with its end, and 510 for the start or
// the length where the note comes from or goes on into another measure.
// With `nostart` the note has no start of its own (every start is 510);
// with `noend` it has no end (the last length is 510). Velocities are
// clamped to 0..127. Stops at the first measure whose append fails, keeping
// the events appended before; firstmeasure > lastmeasure appends nothing
// and succeeds.
int putnote(TrackBuffer& track, std::int16_t firstmeasure, std::int16_t startpos, std::int16_t nostart,
            std::int16_t lastmeasure, std::int16_t endpos, std::int16_t noend, std::int16_t key, std::int16_t velocity);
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
