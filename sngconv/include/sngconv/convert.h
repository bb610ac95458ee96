// The conversion of one MIDI file into one song file.
#pragma once

#include <string>

#include <vector>

#include "sngconv/messages.h"
#include "sngconv/report.h"
#include "sngconv/songimage.h"

namespace sngconv {

// What a conversion is asked for beyond its two files.
struct Settings {
    // The song's name (at most namelength characters) instead of the name
    // of the MIDI file's first track; empty: that track's name.
    std::string name;
    // Arguments the command line ignores (after the song file of the
    // two-file form): the first input's report and notes name them.
    std::vector<std::string> ignored;
};

// Converts `midfile` into `sngfile` (names as given on the command line) and
// returns the exit status: 1 when any error was reported, else 0. A target
// that is the MIDI file itself or holds a MIDI file is refused before
// anything is read (see cantarget). When the song file was written and
// `reports` is given, the song's report is added to it.
int convert(const char* midfile, const char* sngfile, Messages& messages, const Settings& settings = {},
            std::vector<Report>* reports = nullptr);

} // namespace sngconv
