// The swap file: one private temporary file per run that holds the bytes of
// measures that have been moved out of memory.
#pragma once

#include <cstdint>

#include "platform/fileio.h"

namespace sngconv {

// Bytes are only ever added at the end of the file; a copy that has gone
// stale keeps its space. The file is created on first use and closed (and
// so removed) by close() or by the destructor; it is never reopened after
// close(). When it cannot be created, put() fails and the callers keep the
// bytes in memory.
class SwapStore {
public:
    // Makes the file; platform::opentempfile unless a test says otherwise.
    using Creator = platform::FilePtr (*)();

    explicit SwapStore(Creator create = nullptr);
    SwapStore(const SwapStore&) = delete;
    SwapStore& operator=(const SwapStore&) = delete;

    // True when the file is open, creating it if this is its first use.
    bool open();
    // Closes the file; it is gone from then on.
    void close();
    bool isopen() const { return file_ != nullptr; }

    // Appends `count` bytes at the end of the file and returns their offset,
    // or -1 when the file cannot be opened or written or would grow past
    // the 31-bit offsets of the measures.
    std::int32_t put(const std::uint8_t* bytes, std::uint32_t count);
    // Reads `count` bytes from `offset`. False when they cannot all be read;
    // lasterror() then holds the system's error number.
    bool get(std::int32_t offset, std::uint8_t* out, std::uint32_t count);

    int lasterror() const { return lasterror_; }

private:
    Creator create_;
    platform::FilePtr file_;
    bool tried_ = false; // creation is attempted once
    int lasterror_ = 0;
};

} // namespace sngconv
