/*
 * Decodes a FAT12 or FAT16 boot sector into a Layout and reads and writes the entries of the file
 * allocation table. The layout has to be read successfully first: the entry functions take the
 * table's position and entry width from it and check no bounds themselves. Entries are read from
 * the first table but written to every copy, which keeps the copies in step. The small helpers
 * word the numbers in the messages.
 */
#include "fat.h"

#include "bytes.h"

#include <string>

namespace fatdisk {

namespace {

bool poweroftwo(std::uint32_t v)
{
    // Subtracting 1 flips the lowest set bit and those below it, so 512 & 511 is 0 but 500 & 499
    // is not. Zero would pass that test and is excluded by itself.
    return v != 0 && (v & (v - 1)) == 0;
}

std::string count(std::uint64_t n, const char* one, const char* many)
{
    return grouped(n) + " " + (n == 1 ? one : many);
}

std::string hexbyte(std::uint8_t v)
{
    const char* digits = "0123456789ABCDEF";
    return std::string{digits[v >> 4], digits[v & 15]};
}

} // namespace

std::string grouped(std::uint64_t n)
{
    std::string digits = std::to_string(n);
    // Works from the right, so the positions still to come do not shift: "1474560" becomes
    // "1474,560", then "1,474,560".
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

std::string readlayout(const std::vector<std::uint8_t>& b, Layout& l)
{
    // Fields are filled in as the checks proceed, so after a failure the layout may be partly set;
    // only a "" result makes it usable.
    l = Layout{};
    if (b.size() < 512)
        return "the image has " + count(b.size(), "byte", "bytes") + ", fewer than a boot sector";
    if (b[510] != 0x55 || b[511] != 0xAA)
        return "the boot sector does not end in the signature 55 AA";
    l.sectorsize = get16(b, 11);
    l.clustersectors = b[13];
    l.reservedsectors = get16(b, 14);
    l.fatcount = b[16];
    l.rootentries = get16(b, 17);
    l.totalsectors = get16(b, 19);
    // The 16-bit sector count is 0 when the 32-bit field at offset 32 holds the count instead.
    if (l.totalsectors == 0)
        l.totalsectors = get32(b, 32);
    l.media = b[21];
    l.fatsectors = get16(b, 22);
    l.tracksectors = get16(b, 24);
    l.heads = get16(b, 26);

    // This check and the next also keep zero out of the divisions below.
    if (!poweroftwo(l.sectorsize) || l.sectorsize < 512 || l.sectorsize > 4096)
        return "the boot sector gives " + count(l.sectorsize, "byte", "bytes") +
               " per sector (512, 1024, 2048 or 4096 expected)";
    if (!poweroftwo(l.clustersectors))
        return "the boot sector gives " + count(l.clustersectors, "sector", "sectors") +
               " per cluster (1, 2, 4, ... 128 expected)";
    if (l.reservedsectors == 0)
        return "the boot sector gives no reserved sectors (the boot sector itself is one)";
    if (l.fatcount == 0)
        return "the boot sector gives no file allocation tables";
    if (l.media != 0xF0 && l.media < 0xF8)
        return "the boot sector's media byte " + hexbyte(l.media) + " is not a disk's (F0 or F8 to FF expected)";
    if (l.fatsectors == 0)
        return "the boot sector gives no sectors for the file allocation table (a FAT32 disk, which is not read here)";
    if (l.rootentries == 0)
        return "the boot sector gives no root directory entries (a FAT32 disk, which is not read here)";
    if (l.totalsectors == 0)
        return "the boot sector gives no sectors on the disk";
    // Widened before multiplying, as a 32-bit sector count times up to 4096 can overflow 32 bits.
    // An image longer than described is accepted.
    const std::uint64_t imagebytes = std::uint64_t(l.totalsectors) * l.sectorsize;
    if (imagebytes > b.size())
        return "the image has " + count(b.size(), "byte", "bytes") + " but its boot sector describes " +
               grouped(imagebytes);

    // Rounded up to whole sectors: 112 entries of 32 bytes are 3,584 bytes, or 7 sectors of 512.
    const std::uint64_t rootsectors = (std::uint64_t(l.rootentries) * 32 + l.sectorsize - 1) / l.sectorsize;
    const std::uint64_t metasectors =
        std::uint64_t(l.reservedsectors) + std::uint64_t(l.fatcount) * l.fatsectors + rootsectors;
    if (metasectors >= l.totalsectors)
        return "the boot sector's " + count(l.totalsectors, "sector", "sectors") +
               " leave no room for data after the tables and the root directory (" +
               count(metasectors, "sector", "sectors") + ")";
    // Sectors that do not fill a cluster are dropped. A 720 KB disk has 1,440 - 14 = 1,426 data
    // sectors, or 713 clusters of 2.
    const std::uint64_t clusters = (l.totalsectors - metasectors) / l.clustersectors;
    if (clusters == 0)
        return "the boot sector leaves no whole cluster for data";
    if (clusters >= 65525)
        return "the disk has " + count(clusters, "cluster", "clusters") + ": a FAT32 disk, which is not read here";
    l.clustercount = std::uint32_t(clusters);
    // The cluster count alone decides the entry width; no text or type field is consulted.
    l.fatbits = clusters < 4085 ? 12 : 16;
    const std::uint64_t fatentries = std::uint64_t(l.fatsectors) * l.sectorsize * 8 / std::uint32_t(l.fatbits);
    // Two more entries than clusters are needed because the numbering starts at 2.
    if (fatentries < clusters + 2)
        return "the file allocation table (" + count(l.fatsectors, "sector", "sectors") + ") is too small for the " +
               count(clusters, "cluster", "clusters") + " of the disk";
    l.fatoffset = std::size_t(l.reservedsectors) * l.sectorsize;
    l.rootoffset = l.fatoffset + std::size_t(l.fatcount) * l.fatsectors * l.sectorsize;
    l.dataoffset = std::size_t(metasectors) * l.sectorsize;
    return "";
}

std::uint32_t fatentry(const std::vector<std::uint8_t>& b, const Layout& l, std::uint32_t cluster)
{
    if (l.fatbits == 16)
        return get16(b, l.fatoffset + std::size_t(cluster) * 2);
    // Two 12-bit entries share three bytes. Cluster 2 is the low 12 bits of the pair at byte 3,
    // cluster 3 the high 12 bits of the pair at byte 4.
    const std::uint32_t pair = get16(b, l.fatoffset + std::size_t(cluster) * 3 / 2);
    return cluster & 1 ? pair >> 4 : pair & 0xFFF;
}

void setfatentry(std::vector<std::uint8_t>& b, const Layout& l, std::uint32_t cluster, std::uint32_t value)
{
    for (std::uint32_t f = 0; f < l.fatcount; ++f) {
        const std::size_t fat = l.fatoffset + std::size_t(f) * l.fatsectors * l.sectorsize;
        if (l.fatbits == 16) {
            put16(b, fat + std::size_t(cluster) * 2, value);
            continue;
        }
        const std::size_t at = fat + std::size_t(cluster) * 3 / 2;
        // The pair also holds 4 bits of a neighbouring entry, so it is read back from this same
        // copy and those bits are kept.
        const std::uint32_t pair = get16(b, at);
        put16(b, at, cluster & 1 ? (pair & 0x000F) | (value & 0xFFF) << 4 : (pair & 0xF000) | (value & 0xFFF));
    }
}

} // namespace fatdisk
