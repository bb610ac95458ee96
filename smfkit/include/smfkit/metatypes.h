// The type numbers of the meta events of a Standard MIDI File (the byte
// after 0xFF), for the readers and the writer alike.
#pragma once

namespace smfkit::metatype {

constexpr int sequencenumber = 0x00;
constexpr int firsttext = 0x01; // 0x01 to 0x0F are texts: text, copyright,
constexpr int lasttext = 0x0F;  // track name, instrument, lyric, marker, cue...
constexpr int trackname = 0x03;
constexpr int channelprefix = 0x20;
constexpr int port = 0x21;
constexpr int endoftrack = 0x2F;
constexpr int tempo = 0x51;
constexpr int smpteoffset = 0x54;
constexpr int timesignature = 0x58;
constexpr int keysignature = 0x59;

} // namespace smfkit::metatype
