// What the song file fuzzers ask of a list of problems, whatever the bytes:
// each at an offset inside the file, in file order, and saying something.
// `fail` reports a finding and does not return.
#pragma once

#include <cstddef>
#include <vector>

#include "sngdump/song.h"

inline void checkproblems(const std::vector<sngdump::Problem>& problems, std::size_t size,
                          void (*fail)(const char* what))
{
    std::size_t previous = 0;
    for (const sngdump::Problem& p : problems) {
        if (p.offset > size)
            fail("problem offset past the end of the file");
        if (p.offset < previous)
            fail("problems out of file order");
        if (p.message.empty())
            fail("problem without a message");
        previous = p.offset;
    }
}
