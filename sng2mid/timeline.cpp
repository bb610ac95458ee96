/*
 * Decodes a stored meter byte; a denominator of zero yields the default Meter.
 */
#include "sng2mid/timeline.h"

namespace sng2mid {

Meter meterof(std::uint8_t metercode)
{
    if (sngformat::meterdenominator(metercode) == 0)
        return Meter{};
    return Meter{sngformat::meternumerator(metercode), sngformat::meterdenominator(metercode)};
}

} // namespace sng2mid
