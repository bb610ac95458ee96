// Linked into every program built with emscripten (the web page's module,
// the programs and the test programs under node).

#include <sys/stat.h>

namespace {

// Emscripten starts a program with the umask 0777, so every file it creates
// has the mode 0000: a song file written in the web page could not be
// opened again, and the next conversion in the same page failed with
// "Permission denied". A program elsewhere starts with the user's umask,
// usually 022; so does this one.
const mode_t startumask = umask(022);

} // namespace
