// Bounded access to the bytes of a song file.
//
// Every read of the file's bytes goes through ByteView: at() hands out a
// pointer only when all the bytes asked for are there, and says so with a
// null pointer when they are not. Nothing else in the reader indexes the
// file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sngdump {

class ByteView {
public:
    ByteView(const std::uint8_t* data, std::size_t size) : data_(size ? data : nullptr), size_(data ? size : 0) {}

    std::size_t size() const { return size_; }
    bool has(std::size_t offset, std::size_t count) const { return offset <= size_ && count <= size_ - offset; }
    // The `count` bytes at `offset`, or null when the file does not hold them all.
    const std::uint8_t* at(std::size_t offset, std::size_t count) const { return has(offset, count) && count ? data_ + offset : nullptr; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

} // namespace sngdump
