// The meter code that the song file stores for every measure, as the
// converter names it; the code is sngformat's (sngformat/meter.h).
#pragma once

#include <cstdint>

#include "sngformat/meter.h"

namespace sngconv {

// The code of 4/4, which every measure carries until it is set.
constexpr std::uint8_t defaulttimesig = sngformat::commontime;

constexpr std::uint8_t timesigcode(int numerator, int denominator)
{
    return sngformat::metercode(numerator, denominator);
}

using sngformat::measureunits;

} // namespace sngconv
