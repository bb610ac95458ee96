// The meter code that the song file stores for every measure.
#pragma once

#include <cstdint>

namespace sngconv {

// The code of 4/4, which every measure carries until it is set.
constexpr std::uint8_t defaulttimesig = 19;

// Bits 5..4 name the denominator (1 = quarter, 2 = eighth, 3 = sixteenth),
// bits 3..0 hold numerator - 1: n/4 gives n + 15, n/8 gives n + 31, n/16
// gives n + 47. Any other denominator gives the code of 4/4. The sum is
// taken in 8 bits; nothing limits the numerator.
constexpr std::uint8_t timesigcode(int numerator, int denominator)
{
    switch (denominator) {
    case 4: return static_cast<std::uint8_t>(numerator + 15);
    case 8: return static_cast<std::uint8_t>(numerator + 31);
    case 16: return static_cast<std::uint8_t>(numerator + 47);
    default: return defaulttimesig;
    }
}

} // namespace sngconv

namespace sngconv {

// The length in i3 units (96 per beat) of a measure with that meter code:
// numerator x 384 / denominator; a code that names no denominator is taken
// as 4/4.
constexpr int measureunits(std::uint8_t code)
{
    const int numerator = (code & 0x0F) + 1;
    const int denominator = 2 << ((code >> 4) & 3);
    return (code & 0x30) ? numerator * 384 / denominator : 384;
}

} // namespace sngconv
