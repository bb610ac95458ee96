// The song file while it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace sngconv {

// Every write and seek is checked. The first failure is kept with its system
// error number and makes every later operation fail at once, so the writer
// can go on without testing each step and report one cause at the end.
//
// A stream made on a byte vector builds the file in memory instead, for a
// target that can take it only in one go from start to end (a pipe, a
// device, standard output).
class SongStream {
public:
    explicit SongStream(std::FILE* file) : file_(file) {}
    explicit SongStream(std::vector<std::uint8_t>& memory) : memory_(&memory) { memory.clear(); }

    bool write(const void* bytes, std::size_t count);
    // `count` bytes 0x00 (padding).
    bool zeros(std::size_t count);
    // Moves to an offset from the start of the file.
    bool seek(std::uint32_t offset);
    // Records a failure found outside the stream, such as track data that
    // could not be brought back from the swap file.
    void fail(int error);

    bool ok() const { return error_ == 0; }
    int error() const { return error_; }

private:
    std::FILE* file_ = nullptr;
    std::vector<std::uint8_t>* memory_ = nullptr;
    std::size_t position_ = 0; // in memory_
    int error_ = 0;
};

} // namespace sngconv
