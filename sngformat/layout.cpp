/*
 * Holds the fixed song header, compares a file's start with its signature, and reads one-digit
 * song numbers.
 */
#include "sngformat/layout.h"

#include <cstring>

namespace sngformat {

const SongHeader& songheader()
{
    static const SongHeader header = {'K', 'O', 'R', 'G', '9', 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return header;
}

bool startswithsignature(const std::uint8_t* bytes, std::size_t size)
{
    // Null or fewer than 5 bytes gives false before memcmp reads.
    return bytes && size >= signaturesize && std::memcmp(bytes, songheader().data(), signaturesize) == 0;
}

bool songnumber(std::string_view text, int& song)
{
    if (text.size() != 1 || text[0] < '0' || text[0] >= '0' + songcount)
        return false;
    song = text[0] - '0';
    return true;
}

} // namespace sngformat
