// Where things lie in a song file.
//
// The file is, with no gaps: a 16-byte header, ten 296-byte song records,
// the extra table (100 entries of 2 bytes), the address table (271 16-bit
// entries, low byte first) and the track data. Addresses count 16-byte
// units from 0x122D, the address of the first byte of track data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sngdump {

constexpr std::size_t headersize = 16;
constexpr std::size_t recordsize = 296;
constexpr std::size_t recordsoffset = headersize;                          // 16
constexpr std::size_t extratableoffset = recordsoffset + 10 * recordsize;  // 2976
constexpr std::size_t extracount = 100;
constexpr std::size_t addresstableoffset = extratableoffset + 2 * extracount; // 3176
constexpr std::size_t trackdataoffset = addresstableoffset + 2 * 271;       // 3718

constexpr std::uint16_t firstaddress = 0x122D;
// The largest file the 16-bit addresses can describe.
constexpr std::size_t maxfilesize = trackdataoffset + 16 * (std::size_t(0xFFFF) - firstaddress); // 977830

// Places inside a song record.
constexpr std::size_t tempobyteat = 0x031;
constexpr std::size_t nameat = 0x035;
constexpr std::size_t namesize = 10;
constexpr std::size_t channelsat = 0x05D;
constexpr std::size_t channelrecordsize = 12;

// The record every song starts from; tunepack changes only song 0's tempo
// byte, name and channel records.
const std::array<std::uint8_t, recordsize>& templaterecord();

// Bytes 5 to 10 of every channel record of song 0 as written.
constexpr std::array<std::uint8_t, 6> channelconstants = {0x22, 0x7F, 0x00, 0x7F, 0x01, 0xBF};

// File offset of an address, or 0 for one below the first address.
constexpr std::size_t addressoffset(std::uint16_t address)
{
    return address < firstaddress ? 0 : trackdataoffset + 16 * std::size_t(address - firstaddress);
}

} // namespace sngdump
