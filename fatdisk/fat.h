// The boot sector's fields and the file allocation table.
#pragma once

#include "fatdisk/disk.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fatdisk {

// Reads and checks the boot sector's fields and works out where the FATs,
// the root directory and the clusters lie. Returns "" or what is wrong.
std::string readlayout(const std::vector<std::uint8_t>& bytes, Layout& layout);

// The first FAT's entry for a cluster (0 to clustercount + 1).
std::uint32_t fatentry(const std::vector<std::uint8_t>& bytes, const Layout& layout, std::uint32_t cluster);
// Sets a cluster's entry in every FAT.
void setfatentry(std::vector<std::uint8_t>& bytes, const Layout& layout, std::uint32_t cluster, std::uint32_t value);

// The entry that ends a chain, as written.
inline std::uint32_t endmark(const Layout& layout) { return layout.fatbits == 12 ? 0xFFF : 0xFFFF; }
inline bool endschain(const Layout& layout, std::uint32_t value)
{
    return value >= (layout.fatbits == 12 ? 0xFF8u : 0xFFF8u);
}
inline bool badcluster(const Layout& layout, std::uint32_t value)
{
    return value == (layout.fatbits == 12 ? 0xFF7u : 0xFFF7u);
}

inline std::size_t clusteroffset(const Layout& layout, std::uint32_t cluster)
{
    return layout.dataoffset + std::size_t(cluster - 2) * layout.clusterbytes();
}

} // namespace fatdisk
