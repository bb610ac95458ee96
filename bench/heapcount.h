// Heap use of the benchmarks: this program's operator new and delete count
// the bytes in use and their peak.
#pragma once

#include <cstddef>

namespace bench {

// Bytes allocated with operator new and not yet deleted.
std::size_t heapinuse();
// The most bytes in use at once since the last resetpeak().
std::size_t heappeak();
// Starts a new peak from the bytes in use now.
void resetpeak();

// The process's peak resident set in bytes (getrusage), for comparison.
std::size_t maxresident();

} // namespace bench
