// The sngdump program, callable from tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace sngdump {

// Reads at most `limit` bytes of a file into `bytes`. Returns 1 on success,
// 0 when the file cannot be opened or read, with the system's reason.
int loadfile(const char* filename, std::size_t limit, std::vector<std::uint8_t>& bytes, std::string& reason);

// sngdump [--json] file.sng: prints the file decoded on `out`. Returns the
// exit status: 0 for a valid song file, 1 for an invalid one, 2 for a usage
// error or a file that cannot be read (the message goes to `err`).
int runtool(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace sngdump
