// The conversion of one MIDI file into one song file.
#pragma once

#include <string>

#include <vector>

#include "messages/messages.h"
#include "sngconv/report.h"
#include "sngconv/settings.h"

namespace sngconv {

// Converts `midfile` into `sngfile` (names as given on the command line) and
// returns the exit status: 1 when any error was reported, else 0. A target
// that is the MIDI file itself or holds a MIDI file is refused before
// anything is read (see cantarget). When the song file was written and
// `reports` is given, the song's report is added to it.
int convert(const char* midfile, const char* sngfile, messages::Messages& messages, const Settings& settings = {},
            std::vector<Report>* reports = nullptr);

} // namespace sngconv
