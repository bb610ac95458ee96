// Rules that look at bytes of a track without consuming anything: variable
// length numbers in a block of bytes, the length of system exclusive data,
// and the channel pre-scan of a track. Internal to smfkit.
#pragma once

#include <cstdint>

namespace smfkit {

// Reads a variable-length number (at most 4 bytes; the fourth ends it
// whatever its bit 7 says) from p[0..n). Returns the number of bytes it
// occupies, or 0 when the bytes end before the number does.
inline int varlenat(const unsigned char* p, std::uint32_t n, std::uint32_t& value)
{
    value = 0;
    for (std::uint32_t k = 0; k < 4 && k < n; ++k) {
        value = (value << 7) | (p[k] & 0x7Fu);
        if (!(p[k] & 0x80) || k == 3)
            return static_cast<int>(k + 1);
    }
    return 0;
}

// The length L of system exclusive data whose first byte (just after the F0
// or F7) is at offset 0 of p[0..n), the bytes one window holds; `limit` is
// how many bytes remain in the track chunk. Both forms are accepted:
//
//   with a length prefix   F0 L data... F7   the prefix is taken when the
//                          declared data end with F7 (1- and 2-byte prefixes
//                          are checked inside the window; any prefix with
//                          L <= limit by looking at its last byte);
//   bare                   F0 data... F7     L counts up to and including the
//                          first F7 within the limit.
//
// `lookup(offset)` returns the byte at that offset or -1, silently;
// `scan(offset)` does the same for the bare form's byte-by-byte search.
// Returns L (0: no end found) and sets `prefixbytes` to the size of an
// accepted prefix (0 for the bare form).
template <class Lookup, class Scan>
std::uint32_t sysexrule(const unsigned char* p, std::uint32_t n, std::uint32_t limit, Lookup lookup, Scan scan,
                        int& prefixbytes)
{
    prefixbytes = 0;
    std::uint32_t length = 0;
    const int k = varlenat(p, n, length);
    if (k > 0) {
        const std::uint64_t last = static_cast<std::uint64_t>(k) + length - 1; // offset of the last data byte
        if (k <= 2 && length > 0 && last < n && p[last] == 0xF7) {
            prefixbytes = k;
            return length;
        }
        if (length <= limit && length > 0 && lookup(last) == 0xF7) {
            prefixbytes = k;
            return length;
        }
    }
    for (std::uint32_t i = 0; i < limit; ++i) {
        int b = scan(i);
        if (b < 0)
            return 0;
        if (b == 0xF7)
            return i + 1;
    }
    return 0;
}

// The channel used by the track data in p[0..n): 0..15 when all channel
// messages use one channel, -1 when there are none, -2 when several occur.
// The scan parses events as the reader would and stops at anything it cannot
// follow (or at the end of the bytes).
int channelofbytes(const unsigned char* p, std::uint32_t n);

} // namespace smfkit
