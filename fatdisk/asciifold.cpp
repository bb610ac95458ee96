#include "asciifold.h"

namespace fatdisk {

// Until the shared folding is in: printable ASCII kept, the rest left out.
std::string asciifold(const std::string& name)
{
    std::string out;
    for (char c : name)
        if (c >= 0x20 && c < 0x7F)
            out += c;
    return out;
}

} // namespace fatdisk
