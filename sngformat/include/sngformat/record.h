// A song record (296 bytes): the song's settings.
//
// Every song record starts as the template, the record of an empty song. A
// written record changes only the tempo byte, the name and the 16 channel
// records; every other byte stays the template's.
//
//   0x031   1        tempo byte: beats per minute - 30 (40 to 240 bpm)
//   0x035   10       name, 0x00 after it; the template's "NEW SONG  "
//   0x05D   16 x 12  channel records of MIDI channels 1 to 16
//
// A written channel record:
//   byte 0   program (128 = the drum kit, always on channel 10)
//   byte 1   volume, the value of controller 7
//   byte 2-3 0x00 0x00
//   byte 4   pan, 0 to 30 (15 the centre), controller 10 scaled
//   byte 5-10 0x22 0x7F 0x00 0x7F 0x01 0xBF
//   byte 11  the channel, 0 to 15
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sngformat/layout.h"

namespace sngformat {

// Places in a song record.
constexpr std::size_t recordtempo = 0x031;
constexpr std::size_t recordname = 0x035;
constexpr std::size_t namelength = 10;
constexpr std::size_t recordchannels = 0x05D;
constexpr std::size_t channelrecordsize = 12;

// The record of an empty song; every song record starts as this one.
const SongRecord& recordtemplate();

// The name field of recordtemplate(), all namelength characters: the name
// of a song that is given none.
std::string templatename();

// The tempo byte: beats per minute less 30, for the tempos the instrument
// stores.
constexpr int tempooffset = 30;
constexpr int slowesttempo = 40;
constexpr int fastesttempo = 240;
constexpr std::uint8_t tempobyte(int bpm) { return static_cast<std::uint8_t>(bpm - tempooffset); }
constexpr int tempoof(std::uint8_t byte) { return byte + tempooffset; }

// The controllers that the channel record's volume and pan come from, and
// that a track holds for their later changes.
constexpr int volumecontroller = 7;
constexpr int pancontroller = 10;

// The drum channel (MIDI channel 10) and its program, the drum kit.
constexpr int drumchannel = 9;
constexpr int drumkit = 128;

// What a written channel record holds, with the values of a channel the
// song sets nothing for.
constexpr int centrepan = 15;
constexpr int maxpan = 30;
struct ChannelValues {
    std::uint8_t program = 0;
    std::uint8_t volume = 100;
    std::uint8_t pan = centrepan;
};

// Bytes 5 to 10 of every written channel record.
constexpr std::array<std::uint8_t, 6> channelconstants = {0x22, 0x7F, 0x00, 0x7F, 0x01, 0xBF};

// Writes channel record `channel` (0..15) at `at`; reads one.
void writechannel(std::uint8_t* at, int channel, const ChannelValues& values);
ChannelValues readchannel(const std::uint8_t* at);

} // namespace sngformat
