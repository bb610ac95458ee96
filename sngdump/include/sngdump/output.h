// A decoded song file for people (text) and for scripts (JSON).
#pragma once

#include "sngdump/song.h"

#include <ostream>
#include <string>

namespace sngdump {

// The songs, song 0's settings, each non-empty track measure by measure,
// then the problems and a last line "valid" or "invalid: N problems".
void printtext(std::ostream& out, const Song& song, const std::string& filename);

// The same as one JSON object; the field names are documented in the README.
void printjson(std::ostream& out, const Song& song, const std::string& filename);

} // namespace sngdump
