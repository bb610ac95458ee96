// A set of MIDI files in one song file, and songs longer than one song.
#pragma once

#include <string>
#include <vector>

#include "sngconv/convert.h"
#include "sngconv/messages.h"

namespace sngconv {

// Converts up to ten MIDI files into songs 0, 1, 2, ... of one song file,
// in the order given; each song is converted as its file alone would be.
// With `continuelong`, a song longer than 256 measures continues in the
// next songs (see Continuation) as far as there are songs left: every
// input after it keeps a song of its own. Returns the exit status: 1 when
// any error was reported, else 0.
//
// Each input's lines (progress, warnings, errors) follow a line "song K:
// FILE" ("song K: FILE (continued)" for the rest of a long song), and its
// warnings and errors are printed once per text for that input.
//
// Nothing is written, and a file already at the target stays as it was,
// when the target is one of the inputs or holds a MIDI file, when more than
// ten files are given, when any input is refused (cannot be opened, is not
// a MIDI file, counts time in SMPTE frames), and when the songs' track data
// together pass the 974112 bytes that the file's addresses reach. An input
// that is converted after errors (a damaged file) is written with what it
// held, and the status is 1. `settings` apply to the first input (a set of
// one, such as a long song continued). When the file was written and
// `reports` is given, each input's report is added to it, in order.
int convertset(const std::vector<std::string>& midfiles, const char* sngfile, bool continuelong, Messages& messages,
               const Settings& settings = {}, std::vector<Report>* reports = nullptr);

// Refuses a target that is one of the inputs, or an existing file that
// holds a MIDI file (its first bytes "MThd", or "RIFF" with "RMID"):
// "cannot write FILE: it is the MIDI file being converted" or "cannot
// write FILE: it holds a MIDI file". Returns true when the target may be
// written.
bool cantarget(const char* sngfile, const std::vector<std::string>& midfiles, Messages& messages);

} // namespace sngconv
