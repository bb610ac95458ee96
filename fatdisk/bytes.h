// Little-endian fields of the boot sector and the directory entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fatdisk {

// Needs at + 1 inside b, as the index is not checked. The bytes 0x40 0x0B read as 0x0B40, which is
// 2880.
inline std::uint32_t get16(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8;
}

inline std::uint32_t get32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return get16(b, at) | get16(b, at + 2) << 16;
}

// The casts keep the low 16 bits of v and drop the rest; put32 builds on this, low half first.
inline void put16(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    b[at] = std::uint8_t(v);
    b[at + 1] = std::uint8_t(v >> 8);
}

inline void put32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

} // namespace fatdisk
