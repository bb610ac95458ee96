// What a conversion is asked for beyond its input and its song file.
#pragma once

#include <string>
#include <vector>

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

} // namespace sngconv
