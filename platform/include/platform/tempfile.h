// A private temporary file for one run.
#pragma once

#include "platform/fileio.h"

namespace platform {

// Creates a new temporary file in the system's temporary directory ($TMPDIR
// where it is set) and opens it for binary update. Only this process can open
// it, and the file is removed from the directory before it is returned, so it
// disappears however the program ends. Returns null with errno set when no
// such file can be made.
FilePtr opentempfile();

} // namespace platform
