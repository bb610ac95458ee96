// Tempo changes and time-signature ("tact") changes, as read from a file.
#pragma once

#include <cstdint>

#include "smfkit/midireader.h"

namespace tempomap {

struct TempoChange {
    std::uint32_t time_ = 0;           // units
    std::uint32_t msperbeat_ = smfkit::defaultmsperbeat; // microseconds per beat
};

// The denominator is the real one (4, 8, ...), not its power of two.
struct TactChange {
    std::uint32_t time_ = 0; // units
    std::int16_t numerator_ = 4;
    std::int16_t denominator_ = 4;
};

// Length in units of one measure of numerator/denominator at `unitsperbeat`
// units per quarter: numerator x 4 x unitsperbeat / denominator in signed 32
// bits (it cannot overflow for 16-bit arguments), 0 for a denominator of 0.
constexpr std::int32_t tactlength(int unitsperbeat, int numerator, int denominator)
{
    return denominator == 0 ? 0 : std::int32_t(numerator) * 4 * unitsperbeat / denominator;
}

// A time signature the measure walk can use: a positive denominator and a
// positive measure length. Others would keep the walk from ever advancing.
constexpr bool validtact(int unitsperbeat, int numerator, int denominator)
{
    return denominator > 0 && tactlength(unitsperbeat, numerator, denominator) > 0;
}

} // namespace tempomap
