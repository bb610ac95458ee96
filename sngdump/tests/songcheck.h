// Helpers for looking at decoded songs in test assertions.
#pragma once

#include "sngdump/describe.h"
#include "sngdump/song.h"

#include <string>
#include <vector>

namespace songtest {

// "3718: track 0, ..." one line per problem, for failure messages.
inline std::string problemlist(const sngdump::Song& song)
{
    std::string s;
    for (const auto& p : song.problems)
        s += std::to_string(p.offset) + ": " + p.message + "\n";
    return s.empty() ? "no problems\n" : s;
}

// The events of one measure as "position: description" lines.
inline std::vector<std::string> eventlines(const sngdump::Measure& m)
{
    std::vector<std::string> lines;
    for (const auto& e : m.events)
        lines.push_back(std::to_string(e.position) + ": " + sngdump::describe(e));
    return lines;
}

} // namespace songtest
