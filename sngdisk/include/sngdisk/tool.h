// The sngdisk program, callable from tests.
#pragma once

#include <ostream>

namespace sngdisk {

// sngdisk new|add|list|get|remove IMAGE ...: see the README. Returns the
// exit status: 0 done, 1 failed (the image stays as it was), 2 wrong usage.
int runtool(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

} // namespace sngdisk
