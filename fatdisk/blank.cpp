// New blank floppy disk images.
#include "fatdisk/disk.h"

#include "bytes.h"
#include "fat.h"
#include "fatdisk/dosname.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace fatdisk {

namespace {

struct Geometry {
    std::uint32_t totalsectors;
    std::uint32_t tracksectors;
    std::uint32_t clustersectors;
    std::uint32_t rootentries;
    std::uint32_t fatsectors;
    std::uint8_t media;
};

Geometry geometry(Format format)
{
    // 80 tracks, 2 sides, 512-byte sectors, 2 FATs; the FATs just hold the
    // clusters (713 of 1 KB, 2,847 of 512 bytes).
    if (format == Format::hd1440)
        return {2880, 18, 1, 224, 9, 0xF0};
    return {1440, 9, 2, 112, 3, 0xF9};
}

// Boot code for a PC started from the disk: prints the message at the end
// (through the BIOS), waits for a key and starts the machine again.
constexpr std::array<std::uint8_t, 36> bootcode = {
    0xFA,             // cli
    0x31, 0xC0,       // xor ax, ax
    0x8E, 0xD8,       // mov ds, ax
    0x8E, 0xD0,       // mov ss, ax
    0xBC, 0x00, 0x7C, // mov sp, 7C00h
    0xFB,             // sti
    0xBE, 0x62, 0x7C, // mov si, message (7C00h + 62h)
    0xAC,             // next: lodsb
    0x84, 0xC0,       // test al, al
    0x74, 0x09,       // jz done
    0xB4, 0x0E,       // mov ah, 0Eh (teletype output)
    0xBB, 0x07, 0x00, // mov bx, 7
    0xCD, 0x10,       // int 10h
    0xEB, 0xF2,       // jmp next
    0x31, 0xC0,       // done: xor ax, ax
    0xCD, 0x16,       // int 16h (wait for a key)
    0xCD, 0x19,       // int 19h (start again)
    0xEB, 0xFE,       // jmp $
};
constexpr std::size_t bootcodeat = 0x3E;
constexpr char bootmessage[] = "This disk is not bootable: it holds songs.\r\n"
                               "Take it out and press a key to start again.\r\n";

// Label characters: those of file names and the space, in upper case.
std::string labeltext(const std::string& label)
{
    std::string out;
    for (char c : label) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || std::strchr(dospunctuation, c))
            out += c;
        if (out.size() == 11)
            break;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

void putpadded(std::vector<std::uint8_t>& b, std::size_t at, const std::string& text, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        b[at + i] = std::uint8_t(i < text.size() ? text[i] : ' ');
}

} // namespace

std::vector<std::uint8_t> blankimage(Format format, const std::string& label, std::uint32_t serial)
{
    const Geometry g = geometry(format);
    std::vector<std::uint8_t> b(std::size_t(g.totalsectors) * 512, 0);
    b[0] = 0xEB; // jmp short to the boot code, nop
    b[1] = std::uint8_t(bootcodeat - 2);
    b[2] = 0x90;
    putpadded(b, 3, "MSDOS5.0", 8); // the name older drives and systems look for
    put16(b, 11, 512);
    b[13] = std::uint8_t(g.clustersectors);
    put16(b, 14, 1); // reserved sectors: the boot sector
    b[16] = 2;       // FATs
    put16(b, 17, g.rootentries);
    put16(b, 19, g.totalsectors);
    b[21] = g.media;
    put16(b, 22, g.fatsectors);
    put16(b, 24, g.tracksectors);
    put16(b, 26, 2); // heads
    put32(b, 28, 0); // hidden sectors
    put32(b, 32, 0); // total sectors, 32 bits: not needed
    b[36] = 0x00;    // drive number: the first floppy drive
    b[38] = 0x29;    // the extended fields follow
    put32(b, 39, serial);
    const std::string text = labeltext(label);
    putpadded(b, 43, text.empty() ? "NO NAME" : text, 11);
    putpadded(b, 54, "FAT12", 8);
    std::copy(bootcode.begin(), bootcode.end(), b.begin() + bootcodeat);
    std::memcpy(&b[bootcodeat + bootcode.size()], bootmessage, sizeof bootmessage);
    b[510] = 0x55;
    b[511] = 0xAA;

    Layout l;
    readlayout(b, l);
    setfatentry(b, l, 0, 0xF00u | g.media);
    setfatentry(b, l, 1, 0xFFF);
    if (!text.empty()) {
        putpadded(b, l.rootoffset, text, 11);
        b[l.rootoffset + 11] = 0x08; // volume label
    }
    return b;
}

std::size_t capacity(Format format)
{
    const Geometry g = geometry(format);
    const std::uint32_t rootsectors = g.rootentries * 32 / 512;
    const std::uint32_t datasectors = g.totalsectors - 1 - 2 * g.fatsectors - rootsectors;
    return std::size_t(datasectors / g.clustersectors) * g.clustersectors * 512;
}

} // namespace fatdisk
