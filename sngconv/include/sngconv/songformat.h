// The layout of the KORG i3 song file.
//
//   offset  size          content
//   0       16            header "KORG9" 01 01, nine zeros
//   16      10 x 296      song records of songs 0 to 9
//   2976    200           extra table: 100 entries of 2 bytes
//   3176    542           address table: 271 16-bit entries, low byte first
//   3718    variable      track data: the 17 tracks of song 0, each padded
//                         to a multiple of 16 bytes
//
// Addresses count 16-byte units; address A lies at file offset
// 3718 + 16 * (A - 0x122D). Song s, track t runs from address entry
// 17 s + t to entry 17 s + t + 1; entries 171 to 270 belong to the 100 extra
// buffers. The 16-bit addresses limit song 0's track data to
// (0xFFFF - 0x122D) * 16 = 974112 bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sngconv {

constexpr std::size_t headersize = 16;
constexpr std::size_t recordsize = 296;
constexpr int songcount = 10;
constexpr int trackcount = 17;       // per song: channels 1 to 16, then the song-wide track
constexpr int songwidetrack = 16;
constexpr int channelcount = 16;
constexpr int extrabuffercount = 100;
constexpr int addresscount = 271;    // 10 songs x 17 tracks + 1, and one per extra buffer

constexpr std::uint32_t recordsoffset = 16;
constexpr std::uint32_t extratableoffset = 2976;
constexpr std::uint32_t addresstableoffset = 3176;
constexpr std::uint32_t trackdataoffset = 3718;

constexpr std::uint16_t baseaddress = 0x122D;
constexpr std::uint32_t maxtrackdata = (0xFFFFu - baseaddress) * 16u; // 974112

// Places in a song record.
constexpr std::size_t recordtempo = 0x031;    // tempo - 30
constexpr std::size_t recordname = 0x035;     // 10 characters
constexpr std::size_t namelength = 10;
constexpr std::size_t recordchannels = 0x05D; // 16 channel records of 12 bytes
constexpr std::size_t channelrecordsize = 12;

// An empty extra table entry: the meter code of 4/4 and no measures.
constexpr std::uint8_t emptyextra[2] = {0x13, 0x00};

using SongHeader = std::array<std::uint8_t, headersize>;
using SongRecord = std::array<std::uint8_t, recordsize>;
using ExtraTable = std::array<std::uint8_t, 2 * extrabuffercount>;
using AddressTable = std::array<std::uint8_t, 2 * addresscount>;

// The fixed header of every song file.
const SongHeader& songheader();
// The record of an empty song; every song record starts as this one.
const SongRecord& recordtemplate();

} // namespace sngconv
