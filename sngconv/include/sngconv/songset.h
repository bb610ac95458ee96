// A set of MIDI files in one song file, and songs longer than one song.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/replacefile.h"

#include "messages/messages.h"
#include "sngconv/report.h"
#include "sngconv/settings.h"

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
int convertset(const std::vector<std::string>& midfiles, const char* sngfile, bool continuelong,
               messages::Messages& messages, const Settings& settings = {}, std::vector<Report>* reports = nullptr);

// How makesongfile() makes a song file and names its inputs.
struct SetOptions {
    // The song file as messages name it, "-" for standard output; null:
    // the file is made and written nowhere. The file made is kept in
    // `bytes` when that is given, written or not.
    const char* sngfile = nullptr;
    std::vector<std::uint8_t>* bytes = nullptr;
    // When the file's data must be on the disk (see platform::Sync).
    platform::Sync sync = platform::Sync::now;
    // A song longer than 256 measures continues in the next songs.
    bool continuelong = false;
    // Each input's lines follow a line "song K: FILE" (the continued songs'
    // lines follow "song K: FILE (continued)" in any case).
    bool namesongs = true;
    // The line the first input's lines follow instead; empty: as
    // `namesongs` says.
    std::string firstline;
};

// The conversion driver, the one way every song file is made: convert()
// and convertset() are makesongfile() of one input without song lines and
// of a set. Returns the exit status; `written`, when given, says whether
// the file was made (and written, for a target).
//
// The inputs are read one after the other; the target is checked before
// anything is read (cantarget()) and looked at before the first song's
// tracks are made (see SongFileWriter), and the file is written once, at
// the end. Memory that runs out ends the conversion with "error: out of
// memory" and status 1; the program runs it under its MemoryWatch (see
// sngconv/memorywatch.h), which also sees an allocation that failed where
// it was handled.
int makesongfile(const std::vector<std::string>& midfiles, const SetOptions& how, messages::Messages& messages,
                 const Settings& settings = {}, std::vector<Report>* reports = nullptr, bool* written = nullptr);

} // namespace sngconv
