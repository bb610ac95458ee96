// Whether a stream shows its output to a person.
#pragma once

#include <cstdio>

namespace platform {

// True when `stream` writes to a terminal (a console on Windows), where a
// carriage return moves back to the start of the line; false for a file, a
// pipe or a device such as /dev/null (NUL).
bool isterminal(std::FILE* stream);

} // namespace platform
