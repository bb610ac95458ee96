// sng2mid: one song of a KORG i3 song file as a Standard MIDI File.
#pragma once

#include "cmdline/options.h"
#include "messages/messages.h"
#include "sngformat/layout.h"

namespace sng2mid {

// The songs of a song file are numbered 0 to 9.
constexpr int lastsong = sngformat::songcount - 1;

// Writes song `song` of `sngfile` into `midfile` (names as given on the
// command line, UTF-8) and returns the exit status: 1 when an error was
// reported, else 0.
//
// Refused, nothing written: a file that cannot be read ("cannot read FILE:
// REASON"), one without the song file signature ("missing song file
// signature KORG9"), a song without tracks ("song N holds no tracks"), a
// target that holds a song file ("FILE is a song file; it is not
// replaced"), and a MIDI file that cannot be written ("cannot write FILE:
// REASON"; a file that was there stays as it was). A damaged song file is converted as far
// as it could be read, after one error line per problem found in it, in
// the form sngdump prints them ("problem at 0x000E9A: ...").
int convert(const char* sngfile, const char* midfile, int song, messages::Messages& messages);

// The option --song N: a song of a song file, 0 to lastsong, into `song`.
cmdline::Option songoption(int& song, const char* help);

// The program: sng2mid [--song N] file.sng file.mid. Returns the exit status
// (2 for wrong usage).
int runtool(int argc, const char* const* argv);

} // namespace sng2mid
