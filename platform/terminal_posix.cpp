/*
 * Tells whether a C stream is a terminal.
 */
#include "platform/terminal.h"

#include <unistd.h>

namespace platform {

bool isterminal(std::FILE* stream)
{
    // A null stream gives false before fileno needs it.
    return stream && isatty(fileno(stream)) == 1;
}

} // namespace platform
