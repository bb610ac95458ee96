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

// 60,000,000 / msperbeat rounded to whole beats per minute (a half rounds
// up): 451,128 microseconds, what sequencers write for 133 bpm, give 133.
// 0 for a tempo of 0 or below. Not cut to 16 bits: 916 microseconds per
// beat give 65502.
constexpr std::int32_t beatsperminute(std::int32_t msperbeat)
{
    return msperbeat <= 0 ? 0 : static_cast<std::int32_t>((60000000 + std::int64_t(msperbeat) / 2) / msperbeat);
}

} // namespace tempomap
