// The song file while it is made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sngconv {

// The bytes of a song file, appended to a byte vector: the file is made in
// memory and written in one go once it is complete. The first failure is
// kept with its system error number and makes every later write fail at
// once, so the writer can go on without testing each step and report one
// cause at the end.
class SongStream {
public:
    explicit SongStream(std::vector<std::uint8_t>& memory) : memory_(memory) {}

    bool write(const void* bytes, std::size_t count);
    // `count` bytes 0x00 (padding).
    bool zeros(std::size_t count);
    // Records a failure found outside the stream, such as track data that
    // could not be brought back from the swap file.
    void fail(int error);

    bool ok() const { return error_ == 0; }
    int error() const { return error_; }

private:
    std::vector<std::uint8_t>& memory_;
    int error_ = 0;
};

} // namespace sngconv
