// Advice to the person at the keyboard: what a musician would otherwise not
// know about a converted song, in plain words and with its numbers, from the
// song's report. Each line is printed as "note: TEXT" after the other lines
// of its input; it changes no exit status, and quiet conversions print it
// too. The programs (tunepack's forms, the batch, the web page) take their
// notes from here:
//
//   31324 of 47134 notes lie in bars 256 to 770 and are not stored;
//       --continue keeps them in songs 1 to 3
//   tempos below 40 bpm are played at 40 (the song plays 6 s shorter)
//   tempos above 240 bpm are played at 240 (the song plays 2 s longer)
//   the file is damaged; the song ends in bar 17
//   arguments after the song file are ignored: extra.mid (to convert each
//       file use -d DIR, to make one set use -o)
//
// and, on the song file made, after the lines of its input (of a set: after
// those of all its inputs):
//
//   the song file has 812,345 bytes; a 720 KB disk holds 730,112: use a
//       1.44 MB disk or fewer songs
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "messages/messages.h"
#include "sngconv/report.h"

namespace sngconv {

// The notes on the song of `report`, in the order above.
std::vector<std::string> advice(const Report& report);

// Prints the notes on the song of `report` to `messages`.
void giveadvice(const Report& report, messages::Messages& messages);

// The note on a song file of `filebytes` bytes that a 720 KB floppy disk,
// the instrument's, cannot hold; "" for one that fits.
std::string disknote(std::uint64_t filebytes);

} // namespace sngconv
