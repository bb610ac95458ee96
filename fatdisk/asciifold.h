// A name folded to printable ASCII, as song names are.
#pragma once

#include <string>

namespace fatdisk {

std::string asciifold(const std::string& name);

} // namespace fatdisk
