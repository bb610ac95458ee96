// A decoded song file for people (text) and for scripts (JSON).
#pragma once

#include "sngdump/song.h"

#include <ostream>
#include <string>

namespace sngdump {

// The songs; for song 0 and every other song that holds tracks or a written
// record its settings and each non-empty track measure by measure (every
// event line starts "sS tT mM"); then the problems and a last line "valid"
// or "invalid: N problems". With `only` 0..9, that song alone (whether or
// not it holds anything).
void printtext(std::ostream& out, const Song& song, const std::string& filename, int only = -1);

// The notes of song `number` (0..9) as its time line joins them over bar
// lines, one line each in the order of their first events (those the
// picture draws and sng2mid writes):
//   s0 t0 C4 (60) velocity 100 from 288 to 480 (measures 0 to 1)
// with times in steps of 96 per beat from the song's start; then the
// problems and "valid" or "invalid: N problems" as printtext() ends.
void printnotes(std::ostream& out, const Song& song, int number);

// The same as one JSON object; the field names are documented in the README.
void printjson(std::ostream& out, const Song& song, const std::string& filename);

} // namespace sngdump

namespace sngdump {

// Song `number` (0..9) as a piano-roll picture, one SVG document: time
// from left to right on the song's own measures (a fixed width per beat),
// with bar lines, measure numbers, the meter where it changes and the tempo
// changes on a strip along the top; pitch from bottom to top with a line
// and a label at every C; the drum channel (track 9) in a lane of its own
// with the drums' names; one colour per track and a legend (track, MIDI
// channel, program, number of notes). Each note is one rectangle from its
// start to its end, its opacity from its velocity; controllers are not
// drawn. The title names the song and the file; a song without notes says
// so, a damaged file says how many problems it has, and a song cut after
// measure 255 is marked where it was cut. Only plain SVG: no scripts, no
// style sheets, no external fonts or files.
void printsvg(std::ostream& out, const Song& song, int number, const std::string& filename);

} // namespace sngdump
