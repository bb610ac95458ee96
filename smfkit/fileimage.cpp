#include "smfkit/fileimage.h"

#include <algorithm>
#include <limits>
#include <new>

namespace smfkit {

namespace {

// The length of a stream, 0 when it cannot be told; lengths beyond the
// position type are cut to what it can address.
std::int32_t streamlength(std::FILE* f)
{
    if (std::fseek(f, 0, SEEK_END) != 0)
        return 0;
    long end = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (end <= 0)
        return 0;
    return static_cast<std::int32_t>(std::min<long long>(end, std::numeric_limits<std::int32_t>::max()));
}

} // namespace

FileImage::Load FileImage::load(std::FILE* file)
{
    clear();
    const std::int32_t length = streamlength(file);
    if (length == 0)
        return Load::ok;
    // Not zeroed first: every byte is read over at once.
    std::unique_ptr<unsigned char[]> bytes(new (std::nothrow) unsigned char[static_cast<std::size_t>(length)]);
    if (!bytes)
        return Load::nomemory;
    const bool read = std::fread(bytes.get(), static_cast<std::size_t>(length), 1, file) == 1;
    std::fseek(file, 0, SEEK_SET);
    if (!read)
        return Load::unreadable;
    bytes_ = std::move(bytes);
    length_ = length;
    return Load::ok;
}

} // namespace smfkit
