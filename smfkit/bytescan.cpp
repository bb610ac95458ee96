/*
 * Walks over a block of track bytes event by event to learn which channel its messages use,
 * without reporting anything. Each round reads a delta time, settles the status byte, notes a
 * channel if there is one and works out how many data bytes to step over. System exclusive data
 * are measured by the same rule that the reader applies.
 */
#include "bytescan.h"

namespace smfkit {

int channelofbytes(const unsigned char* p, std::uint32_t n)
{
    int result = -1;
    int running = -1;
    std::uint32_t i = 0;
    // Offsets are 64-bit so that prefix plus declared length cannot wrap before the check; -1
    // outside the block ends a search for F7.
    auto inrange = [&](std::uint64_t at) { return at < n ? static_cast<int>(p[at]) : -1; };
    while (i < n) {
        std::uint32_t delta = 0;
        int k = varlenat(p + i, n - i, delta);
        if (k == 0 || i + static_cast<std::uint32_t>(k) >= n)
            break;
        i += static_cast<std::uint32_t>(k);
        int status;
        if (p[i] < 0x80 && running >= 0)
            status = running;
        else
            status = p[i++];

        int channel = -1;
        std::uint32_t skip = 0;
        if (status < 0x80) {
            break; // a data byte where a status is needed
        } else if (status < 0xF0) {
            channel = status & 0x0F;
            skip = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            // Only channel messages set this, as in readevent(), so running status survives a meta
            // or sysex event in between.
            running = status;
        } else if (status == 0xF0) {
            const unsigned char* data = p + i;
            const std::uint32_t left = n - i;
            auto at = [&](std::uint64_t offset) { return inrange(i + offset); };
            int prefix = 0;
            std::uint32_t length = sysexrule(data, left, left, at, at, prefix);
            if (length == 0)
                break;
            skip = static_cast<std::uint32_t>(prefix) + length;
        } else if (status == 0xF2) {
            skip = 2;
        } else if (status == 0xF3) {
            skip = 1;
        } else if (status == 0xFF) {
            if (i >= n)
                break;
            ++i; // type
            std::uint32_t length = 0;
            k = varlenat(p + i, n - i, length);
            if (k == 0)
                break;
            i += static_cast<std::uint32_t>(k);
            skip = length;
        } else if (status != 0xF6 && status != 0xF8 && status != 0xFA && status != 0xFB && status != 0xFC &&
                   status != 0xFE) {
            break; // F1, F4, F5, F7, F9, FD
        }

        // Noted before the length check below, so a message cut short still counts: 00 93 3C
        // returns 3.
        if (channel >= 0) {
            if (result == -1)
                result = channel;
            else if (result != channel)
                return -2;
        }
        // i is at most n here, so the subtraction cannot wrap.
        if (skip > n - i)
            break; // the event reaches beyond the scanned bytes
        i += skip;
    }
    return result;
}

} // namespace smfkit
