/*
 * Gathers problems up to a limit and builds the hexadecimal text for their messages.
 * Problems::add() is called throughout the reading and finish() once after it. comparebytes()
 * reports a whole run of differing bytes as one problem, so a damaged block takes one place in the
 * limit.
 */
#include "problems.h"

#include <algorithm>

namespace sngdump {

void Problems::add(std::size_t offset, std::string message)
{
    if (out_.size() < limit) {
        out_.push_back(Problem{offset, std::move(message)});
        return;
    }
    // Problems are not all found in file order (the file's length is
    // checked before the tracks), so the count goes where the earliest of
    // those not listed lies.
    if (dropped_++ == 0 || offset < firstdropped_)
        firstdropped_ = offset;
}

void Problems::finish()
{
    // The summary line is added past the limit, so the list can hold 1001 entries. It must go in
    // before the sort to land at its offset.
    if (dropped_)
        out_.push_back(Problem{firstdropped_, std::to_string(dropped_) + " more problems not listed"});
    std::stable_sort(out_.begin(), out_.end(), [](const Problem& a, const Problem& b) { return a.offset < b.offset; });
    dropped_ = 0;
}

std::string hex(std::size_t value, int digits)
{
    static const char xdigits[] = "0123456789ABCDEF";
    // Room for "0x" and two digits per byte of the value. The digits are written from the end
    // backwards, and the loop's padding stops where the prefix must fit: 0xE86 with 4 digits gives
    // "0x0E86".
    char buf[2 + 2 * sizeof value];
    char* p = buf + sizeof buf;
    int n = 0;
    do {
        *--p = xdigits[value & 0xF];
        value >>= 4;
        ++n;
    } while (value || (n < digits && p > buf + 2));
    *--p = 'x';
    *--p = '0';
    return std::string(p, buf + sizeof buf);
}

std::string hexbytes(const std::uint8_t* bytes, std::size_t count)
{
    static const char xdigits[] = "0123456789ABCDEF";
    std::string s;
    s.reserve(5 * count);
    for (std::size_t i = 0; i < count; ++i) {
        if (i)
            s += ' ';
        s += "0x";
        s += xdigits[bytes[i] >> 4];
        s += xdigits[bytes[i] & 0xF];
    }
    return s;
}

int comparebytes(Problems& problems, const std::uint8_t* actual, const std::uint8_t* expected, std::size_t count,
                 std::size_t offset, const std::string& what)
{
    std::size_t first = count;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (actual[i] == expected[i])
            continue;
        if (differing++ == 0)
            first = i;
    }
    if (differing == 0)
        return 1;
    std::string message = what + ": byte " + hex(actual[first]) + " where " + hex(expected[first]) + " belongs";
    if (differing > 1)
        message += " (" + std::to_string(differing - 1) + " more bytes differ)";
    problems.add(offset + first, std::move(message));
    return 0;
}

} // namespace sngdump
