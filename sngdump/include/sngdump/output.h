// A decoded song file for people (text) and for scripts (JSON).
#pragma once

#include "sngdump/song.h"

#include <ostream>
#include <string>

namespace sngdump {

// The songs; for song 0 and every other song that holds tracks or a written
// record its settings and each non-empty track measure by measure (every
// event line starts "sS tT mM"); then the problems and a last line "valid"
// or "invalid: N problems".
void printtext(std::ostream& out, const Song& song, const std::string& filename);

// The same as one JSON object; the field names are documented in the README.
void printjson(std::ostream& out, const Song& song, const std::string& filename);

} // namespace sngdump
