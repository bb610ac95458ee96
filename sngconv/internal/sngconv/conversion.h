// The arithmetic of the event conversion: MIDI file units to i3 positions,
// pan, program codes, tempo and measure numbers as the encoders take them.
#pragma once

#include <cstdint>

#include "sngformat/events.h"
#include "sngformat/meter.h"
#include "sngformat/record.h"

namespace sngconv {

// A time inside a measure, in units of the MIDI file (`unitsperbeat` per
// beat), as an i3 position: unchanged at 96 units per beat, else
// 96 x units / unitsperbeat truncated, the product in 64 bits so that no
// offset of a measure wraps (19200 units per beat make a 4/4 measure 76800
// units long). The result keeps the low 16 bits; the encoders keep 9 of
// them. 0 when the file has no units per beat.
constexpr std::int16_t toi3units(std::uint32_t units, int unitsperbeat)
{
    if (unitsperbeat == sngformat::unitsperbeat)
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(units));
    if (unitsperbeat <= 0)
        return 0;
    const std::uint64_t scaled = std::uint64_t(sngformat::unitsperbeat) * units / std::uint64_t(unitsperbeat);
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(scaled));
}

// A MIDI data value (key, velocity, controller, value, program, pressure)
// as the song file takes it: 0..127. A damaged file can deliver 128..255 (a
// status byte read as data; the reader has warned); such a value is taken
// as the largest one, 127, which keeps the event what it was (a program of
// 128 would be the drum kit, a key of 128 would wrap to 0).
constexpr int largestdatavalue = 127;
constexpr std::int16_t databyte(int value)
{
    return static_cast<std::int16_t>(value > largestdatavalue ? largestdatavalue : value < 0 ? 0 : value);
}

// MIDI pan 0..127 on the song record's scale 0..30 (64 is the centre 15),
// in signed 16-bit arithmetic: 0 -> 0, 3 -> 1, 64 -> 15, 66 -> 16, 127 -> 30.
constexpr std::int16_t panscale(std::int16_t value)
{
    return static_cast<std::int16_t>(static_cast<std::int16_t>(value * 15 + 31) / 63);
}

// The MIDI controllers of bank select, its high and its low part: they
// choose the bank of the next program change and become no event of their own.
constexpr int bankselectcontroller = 0;
constexpr int bankselectlowcontroller = 32;

// An i3 program change: its bank code (sngformat::normalbank or drumbank)
// and program.
struct ProgramCode {
    std::int16_t bank;
    std::int16_t program;
};

// The i3 program of a MIDI program change: on the drum channel always the
// drum kit, elsewhere the program unchanged. Bank select does not change the
// result; the values are passed so that a mapping of banks has its place.
constexpr ProgramCode programcode(int channel, int bankmsb, int banklsb, int program)
{
    (void)bankmsb;
    (void)banklsb;
    if (channel == sngformat::drumchannel)
        return {sngformat::drumbank, sngformat::drumkit};
    return {sngformat::normalbank, static_cast<std::int16_t>(program)};
}

// Beats per minute clamped to 40..240, taken whole before clamping: a tempo
// of 916 microseconds per beat is 65502 beats per minute, the fastest tempo.
constexpr std::int16_t clamptempo(std::int32_t bpm)
{
    return static_cast<std::int16_t>(bpm < sngformat::slowesttempo   ? sngformat::slowesttempo
                                     : bpm > sngformat::fastesttempo ? sngformat::fastesttempo
                                                                     : bpm);
}

// A measure number as the emitters and encoders take it (signed 16 bits).
// Numbers past 32767 become 32767: a track cannot hold that measure (its
// count is a 16-bit number), so whatever lands there is dropped instead of
// wrapping into an early measure.
constexpr std::int16_t measureindex(std::int64_t measure)
{
    return static_cast<std::int16_t>(measure < 0 ? 0 : measure > INT16_MAX ? INT16_MAX : measure);
}

} // namespace sngconv
