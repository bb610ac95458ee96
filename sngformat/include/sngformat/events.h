// The bytes of a track: measures of 4-byte events.
//
// A track is, for each measure, a measure header and the measure's events,
// then an end record; a track without measures has no bytes at all. Every
// event has a 9-bit position, in units (96 per beat) from the start of its
// measure: bits 7..0 in byte 0, bit 8 in bit 0 of byte 1.
//
//   byte 1  note: 0x80 | velocity bits 6..1 | position bit 8
//           other kinds: kind code (bits 6..4) | position bit 8
//   byte 2  note: length bits 7..0;  others: first data byte
//   byte 3  note: key << 1 | length bit 8;  others: second data byte
//
// A note over several measures is one note event in each: the first with
// its start and the length `continued` (it goes on), those after it with
// the start `continued` (it comes from the measure before) and, in the
// last, the length up to its end counted from the start of that measure.
//
// Measure header: the measure's index (0..255), 0x60, 0x00 (no measure is
// repeated), the meter code (see meter.h). End record: position 384 of kind
// 7 (0x80 0x71), then the index of the last measure in 10 bits (byte 2 bits
// 7..0, byte 3 bits 1..0); it counts every measure, also those past 255,
// which have no place in the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sngformat {

constexpr std::size_t eventsize = 4;
using EventBytes = std::array<std::uint8_t, eventsize>;

// As the start of a note event: the note began in an earlier measure; as
// its length: the note goes on past the end of this measure.
constexpr std::uint16_t continued = 510;

// Measure headers have one byte for the index.
constexpr std::size_t storedmeasures = 256;

// Byte 1 of an event: a note has bit 7 set, every other kind names itself
// in bits 6..4.
constexpr std::uint8_t notebit = 0x80;
enum Kind : std::uint8_t {
    pitchbendkind = 0x10,      // bend value bits 6..0, bits 13..7 (8192 the centre)
    aftertouchkind = 0x20,     // pressure, 0
    programkind = 0x30,        // program (128 the drum kit), bank code
    controlkind = 0x40,        // controller, value
    polyaftertouchkind = 0x50, // key, pressure
    measureheaderkind = 0x60,
    endkind = 0x70,
};
// The kind of an event: notebit for a note, else one of Kind (or a code
// that is none of them).
constexpr std::uint8_t kindof(const std::uint8_t* e) { return (e[1] & notebit) ? notebit : e[1] & 0x70; }

// Bank codes of a program change.
constexpr int normalbank = 0;
constexpr int drumbank = 2;

// The controller that carries tempo changes on the song-wide track, with
// the value beats per minute - 30 (see record.h for the tempo range).
constexpr int tempocontroller = 107;

// Bit 8 of a 9-bit position or length (the low 16 bits of the value count).
constexpr std::uint8_t bit8(int value) { return static_cast<std::uint8_t>((static_cast<std::uint16_t>(value) >> 8) & 1); }
constexpr std::uint8_t lowbyte(int value) { return static_cast<std::uint8_t>(value & 0xFF); }

// A note event; start and length keep their low 9 bits, the velocity its
// bits 6..1 (the caller keeps it to 0..127), the key its low 7 bits.
constexpr EventBytes noteevent(int start, int length, int key, int velocity)
{
    return {lowbyte(start), static_cast<std::uint8_t>(notebit | (velocity & 0x7E) | bit8(start)), lowbyte(length),
            static_cast<std::uint8_t>(((key & 0x7F) << 1) | bit8(length))};
}
// An event of another kind; the data bytes keep their low 8 bits.
constexpr EventBytes kindevent(Kind kind, int position, int data1, int data2)
{
    return {lowbyte(position), static_cast<std::uint8_t>(kind | bit8(position)), lowbyte(data1), lowbyte(data2)};
}
constexpr EventBytes measureheader(int index, std::uint8_t metercode)
{
    return {lowbyte(index), measureheaderkind, 0x00, static_cast<std::uint8_t>(metercode & 0x3F)};
}
// The end record's position, 384 (0x80 and bit 8).
constexpr int endposition = 384;
constexpr EventBytes endrecord(unsigned lastmeasure)
{
    return kindevent(endkind, endposition, static_cast<int>(lastmeasure & 0xFF), static_cast<int>((lastmeasure >> 8) & 0x03));
}

// The fields of a stored event.
constexpr int positionof(const std::uint8_t* e) { return e[0] | (e[1] & 1) << 8; }
constexpr int lengthof(const std::uint8_t* e) { return e[2] | (e[3] & 1) << 8; } // a note's
constexpr int keyof(const std::uint8_t* e) { return e[3] >> 1; }                 // a note's
constexpr int velocityof(const std::uint8_t* e) { return e[1] & 0x7E; }          // a note's, as stored
constexpr int endindexof(const std::uint8_t* e) { return e[2] | (e[3] & 0x03) << 8; } // an end record's
// A note's start and length, changed in place.
inline void setposition(std::uint8_t* e, int position)
{
    e[0] = lowbyte(position);
    e[1] = static_cast<std::uint8_t>((e[1] & 0xFE) | bit8(position));
}
inline void setlength(std::uint8_t* e, int length)
{
    e[2] = lowbyte(length);
    e[3] = static_cast<std::uint8_t>((e[3] & 0xFE) | bit8(length));
}

} // namespace sngformat
