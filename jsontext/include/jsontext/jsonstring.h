// JSON strings, as the programs' --json and --report=json outputs write
// them.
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

} // namespace jsontext
