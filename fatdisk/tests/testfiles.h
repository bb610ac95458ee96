// What the disk image tests put on their disks: files of known bytes and
// one time stamp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fatdisk/disk.h"

namespace fatdisktests {

// `size` bytes that differ from one `seed` to the next.
inline std::vector<std::uint8_t> pattern(std::size_t size, unsigned seed)
{
    std::vector<std::uint8_t> b(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& v : b) {
        x = x * 1103515245u + 12345u;
        v = std::uint8_t(x >> 16);
    }
    return b;
}

inline const fatdisk::Stamp when{2024, 5, 17, 13, 45, 30};

} // namespace fatdisktests
