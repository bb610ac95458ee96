// Collecting the faults found while a song file is read.
#pragma once

#include "sngdump/song.h"

#include <cstddef>
#include <string>
#include <vector>

namespace sngdump {

// Receives the problems of one reading. A badly damaged file could have one
// per 4 bytes, so only the first `limit` found are kept; finish() adds how
// many more there were, at the earliest offset among them, and puts the
// list in file order.
class Problems {
public:
    static constexpr std::size_t limit = 1000;

    explicit Problems(std::vector<Problem>& out) : out_(out) {}
    void add(std::size_t offset, std::string message);
    void finish();

private:
    std::vector<Problem>& out_;
    std::size_t dropped_ = 0;
    std::size_t firstdropped_ = 0; // the earliest offset not listed
};

// "0x0E86": a value in hexadecimal with at least `digits` digits.
std::string hex(std::size_t value, int digits = 2);
// "0x80 0x71 0x00 0x00": bytes in hexadecimal.
std::string hexbytes(const std::uint8_t* bytes, std::size_t count);

// Reports where `count` bytes of the file at `offset` differ from `expected`:
// the first differing byte, and how many more differ. `what` names the
// bytes ("song 3's record"). Returns 1 when they are equal, 0 otherwise.
int comparebytes(Problems& problems, const std::uint8_t* actual, const std::uint8_t* expected, std::size_t count,
                 std::size_t offset, const std::string& what);

} // namespace sngdump
