// General MIDI names: the 128 programs of the General MIDI sound set and the
// drum sounds of its percussion map (channel 10).
#pragma once

namespace smfkit {

// The sound of General MIDI program 0..127 (0 = "Acoustic Grand Piano",
// 32 = "Acoustic Bass"); null for any other number.
const char* gmprogramname(int program);

// The drum sound of key 35..81 on the drum channel (35 = "Acoustic Bass
// Drum", 36 = "Bass Drum 1"); null for any other key.
const char* gmdrumname(int key);

} // namespace smfkit
