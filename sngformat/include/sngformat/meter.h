// Meter codes: the time signature of a measure, stored in its header.
//
// Bits 5..4 name the denominator (1 = quarter, 2 = eighth, 3 = sixteenth),
// bits 3..0 hold numerator - 1: n/4 is n + 15, n/8 is n + 31, n/16 is
// n + 47. Positions count 96 units per beat, so a measure of n/d lasts
// 384 n / d units.
#pragma once

#include <cstdint>

namespace sngformat {

// Units per beat (a quarter note) of positions and lengths in a track.
constexpr int unitsperbeat = 96;

// The code of 4/4, which every measure carries until it is set.
constexpr std::uint8_t commontime = 0x13;

// The code of n/d; any other denominator than 4, 8 or 16 gives 4/4. The sum
// is taken in 8 bits; nothing limits the numerator.
constexpr std::uint8_t metercode(int numerator, int denominator)
{
    switch (denominator) {
    case 4: return static_cast<std::uint8_t>(numerator + 15);
    case 8: return static_cast<std::uint8_t>(numerator + 31);
    case 16: return static_cast<std::uint8_t>(numerator + 47);
    default: return commontime;
    }
}

constexpr int meternumerator(std::uint8_t code) { return (code & 0x0F) + 1; }
// 4, 8 or 16; 0 for a code that names no denominator.
constexpr int meterdenominator(std::uint8_t code) { return (code & 0x30) ? 2 << ((code >> 4) & 3) : 0; }

// The length in units of a measure with that code; a code that names no
// denominator is taken as 4/4.
constexpr int measureunits(std::uint8_t code)
{
    return meterdenominator(code) ? meternumerator(code) * 4 * unitsperbeat / meterdenominator(code)
                                  : 4 * unitsperbeat;
}

} // namespace sngformat
