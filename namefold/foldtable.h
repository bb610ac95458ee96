#pragma once

#include <cstddef>

namespace namefold {

// The characters U+00A0 to U+017F fold through the table; entry i is the
// ASCII of U+00A0 + i ("" when the character is left out).
constexpr char32_t foldtablefirst = 0xA0;
constexpr std::size_t foldtablesize = 0x180 - 0xA0;
extern const char* const foldtable[foldtablesize];

} // namespace namefold
