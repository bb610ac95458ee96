// JSON strings, as the programs' --json and --report=json outputs write
// them, and text shown to a person with control characters written the
// same way.
#pragma once

#include <string>

namespace jsontext {

// `text` as a JSON string in double quotes. Characters in valid UTF-8 are
// kept as they are; " and \ are escaped, and control characters (below
// 0x20, 0x7F and 0x80 to 0x9F) are written as \u00NN. A byte that is not
// part of a valid UTF-8 character (a name in Latin-1, a cut-off sequence)
// is taken as the Latin-1 character of its value, so that the result is
// always valid JSON and no byte is lost: "Caf\xE9" gives "Caf\u00E9".
std::string quoted(const std::string& text);

// `text` as it is shown to a person, on a terminal or anywhere else: a
// name (of a file, a song, an option) given by someone else may hold
// control characters, which a terminal would obey (ESC starts a command
// that can colour, move or retitle). They are written as quoted() writes
// them, \u00NN, and so is a byte of no valid UTF-8 character; everything
// else, " and \ included, is kept as it is. Every message, listing and
// report that shows such a name goes through this one function.
std::string printable(const std::string& text);

} // namespace jsontext
