// The KORG i3 song file as a container: where its parts lie.
//
//   offset  size          content
//   0       16            header: the signature "KORG9", 01 01, nine zeros
//   16      10 x 296      song records of songs 0 to 9 (see record.h)
//   2976    200           extra table: 100 entries of 2 bytes
//   3176    542           address table: 271 16-bit entries, low byte first
//   3718    variable      track data: the tracks of the songs, each padded
//                         to a multiple of 16 bytes (see events.h for a
//                         track's bytes)
//
// Addresses count 16-byte units; address A lies at file offset
// 3718 + 16 * (A - 0x122D). Song s, track t runs from address entry
// 17 s + t to entry 17 s + t + 1; entry 170 ends song 9, and entries 171 to
// 270 end the 100 extra buffers, which are always empty. The 16-bit
// addresses limit the track data to (0xFFFF - 0x122D) * 16 = 974112 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sngformat/meter.h"

namespace sngformat {

constexpr int songcount = 10;
constexpr int trackcount = 17;    // per song: channels 1 to 16, then the song-wide track
constexpr int songwidetrack = 16; // the tracks before it hold MIDI channels 1 to 16
constexpr int channelcount = 16;
constexpr int extrabuffercount = 100;
constexpr int addresscount = songcount * trackcount + 1 + extrabuffercount; // 271
// The address table entry that ends song 9's tracks.
constexpr int songsendentry = songcount * trackcount;

constexpr std::size_t headersize = 16;
constexpr std::size_t recordsize = 296;
constexpr std::size_t recordsoffset = headersize;                                        // 16
constexpr std::size_t extratableoffset = recordsoffset + songcount * recordsize;          // 2976
constexpr std::size_t addresstableoffset = extratableoffset + 2 * extrabuffercount;       // 3176
constexpr std::size_t trackdataoffset = addresstableoffset + 2 * std::size_t(addresscount); // 3718

// Track data is placed in units of 16 bytes; address baseaddress is the
// first byte of the track data.
constexpr std::size_t addressunit = 16;
constexpr std::uint16_t baseaddress = 0x122D;
constexpr std::uint32_t maxtrackdata = (0xFFFFu - baseaddress) * addressunit; // 974112
// The largest file the 16-bit addresses can describe.
constexpr std::size_t maxfilesize = trackdataoffset + maxtrackdata; // 977830

// File offset of an address, or 0 for one below the first address.
constexpr std::size_t addressoffset(std::uint16_t address)
{
    return address < baseaddress ? 0 : trackdataoffset + addressunit * std::size_t(address - baseaddress);
}

// The zero bytes after a track that bring its length to a multiple of 16.
constexpr std::uint64_t padding(std::uint64_t length)
{
    return (addressunit - length % addressunit) % addressunit;
}

// 16-bit values of the address table, stored low byte first.
inline void putword(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value & 0xFF);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}
inline std::uint16_t word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// An entry of the extra table for an empty buffer: the meter code of 4/4
// and no measures.
constexpr std::uint8_t emptyextra[2] = {commontime, 0x00};

using SongHeader = std::array<std::uint8_t, headersize>;
using SongRecord = std::array<std::uint8_t, recordsize>;
using ExtraTable = std::array<std::uint8_t, 2 * extrabuffercount>;
using AddressTable = std::array<std::uint8_t, 2 * addresscount>;

// The fixed header of every song file; its first signaturesize bytes,
// "KORG9", are the signature that tells a song file.
const SongHeader& songheader();
constexpr std::size_t signaturesize = 5;
// The bytes begin with the signature (whatever follows).
bool startswithsignature(const std::uint8_t* bytes, std::size_t size);

// A song number as a command line gives it: one digit, 0 to songcount - 1.
// Returns false, leaving `song` alone, for anything else.
bool songnumber(std::string_view text, int& song);

} // namespace sngformat
