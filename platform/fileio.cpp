#include "platform/fileio.h"

#include <string>

namespace platform {

FilePtr openfile(const char* utf8name, const char* mode)
{
    if (!utf8name || !mode)
        return nullptr;
    std::string m(mode);
    if (m.find('b') == std::string::npos)
        m += 'b';
    return FilePtr(std::fopen(utf8name, m.c_str()));
}

} // namespace platform
