#include "smfkit/fileimage.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace smfkit {

namespace {

// The most bytes an image holds: what the position type addresses.
constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();

// The length of a stream, or -1 when it cannot seek (a pipe); lengths
// beyond the position type are cut to what it can address.
std::int64_t streamlength(std::FILE* f)
{
    if (std::fseek(f, 0, SEEK_END) != 0)
        return -1;
    long end = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (end < 0)
        return -1;
    return std::min<std::int64_t>(end, largest);
}

} // namespace

FileImage::Load FileImage::load(std::FILE* file)
{
    clear();
    const std::int64_t length = streamlength(file);
    if (length < 0)
        return loadstream(file);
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
    length_ = static_cast<std::int32_t>(length);
    return Load::ok;
}

FileImage::Load FileImage::loadstream(std::FILE* file)
{
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t capacity = 0, used = 0;
    for (;;) {
        if (used == capacity) {
            if (capacity == static_cast<std::size_t>(largest))
                break;
            const std::size_t grown = static_cast<std::size_t>(
                std::min<std::int64_t>(capacity ? 2 * static_cast<std::int64_t>(capacity) : 65536, largest));
            std::unique_ptr<unsigned char[]> more(new (std::nothrow) unsigned char[grown]);
            if (!more)
                return Load::nomemory;
            if (used > 0)
                std::memcpy(more.get(), bytes.get(), used);
            bytes = std::move(more);
            capacity = grown;
        }
        const std::size_t got = std::fread(bytes.get() + used, 1, capacity - used, file);
        used += got;
        if (got == 0)
            break;
    }
    if (std::ferror(file))
        return Load::unreadable;
    if (used > 0)
        bytes_ = std::move(bytes);
    length_ = static_cast<std::int32_t>(used);
    return Load::ok;
}

} // namespace smfkit
