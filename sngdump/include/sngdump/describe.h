// Words for what a song file holds: key names, controller names, one line
// per event. The text and JSON output use them, and tests can compare
// decoded events with them.
#pragma once

#include "sngdump/song.h"

#include <string>
#include <vector>

namespace sngdump {

// "C4" for key 60 (middle C), "C#4" for 61, "C-1" for 0, "G9" for 127.
std::string keyname(int key);

// "volume", "pan", "sustain", ... for the common controllers; null for others.
const char* controllername(int controller);

// "note", "pitchbend", "aftertouch", "program", "control", "polyaftertouch", "tempo", "unknown".
const char* kindname(EventKind kind);

// One event of track `track` without its position; program numbers and, on
// the drum track, notes carry their General MIDI names:
//   note C4 (60) velocity 100 length 96
//   note C2 (36) Bass Drum 1 velocity 110 length 24   (drum track)
//   note C4 (60) velocity 100 from earlier measure, ends at 96
//   note C4 (60) velocity 100 goes on
//   program 32 (Acoustic Bass)
//   program 128 drum kit
//   control 7 (volume) value 100
//   pitch bend +512
//   aftertouch 64
//   poly aftertouch C4 (60) pressure 50
//   tempo 150 bpm
std::string describe(const Event& event, int track = 0);

// The events of a measure of track `track`, one line each: "96: note C4 (60)
// velocity 100 length 96".
std::vector<std::string> eventlines(const Measure& measure, int track = 0);

// "problem at 0x000E8B: ..." without a line end.
std::string problemline(const Problem& problem);

// "problem at 0x000E8B: ..." one line each, as sngdump prints them; "" for a
// valid song. Handy in test failure messages.
std::string problemlines(const Song& song);

// "4/4", "6/8", or "code 0x05" for a meter code that names no time signature.
std::string metertext(const Measure& measure);

} // namespace sngdump
