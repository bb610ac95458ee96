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
//
// The store remembers where the file ends and where the stream stands, so
// that consecutive puts go out one write each, without a seek or a tell.
// The stream is unbuffered: a write that fails (a full disk, the file-size
// limit) fails in the put that made it, never later in another one, and
// after such a failure the store takes nothing more, so that swapping stops
// and the measures stay in memory. What was put before stays readable.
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
    // the 31-bit offsets of the measures. After a failed write every later
    // put fails at once (full() tells so).
    std::int32_t put(const std::uint8_t* bytes, std::uint32_t count);
    // Reads `count` bytes from `offset`. False when they cannot all be read;
    // lasterror() then holds the system's error number.
    bool get(std::int32_t offset, std::uint8_t* out, std::uint32_t count);

    // A put failed: the store takes no more bytes.
    bool full() const { return full_; }
    // Bytes put into the file so far.
    std::uint32_t size() const { return end_; }
    int lasterror() const { return lasterror_; }

private:
    // Moves the stream to `offset` unless it stands there already and the
    // last operation went the same way (a read after a write, and a write
    // after a read, need a seek in between).
    bool moveto(std::uint32_t offset, bool writing);

    Creator create_;
    platform::FilePtr file_;
    bool tried_ = false; // creation is attempted once
    bool full_ = false;
    std::uint32_t end_ = 0;      // where the next put goes
    std::int64_t position_ = 0;  // where the stream stands; -1 after a failure
    bool writing_ = true;        // the last operation was a write (or none yet)
    int lasterror_ = 0;
};

} // namespace sngconv
