// DOS 8.3 file names, as the instrument's disk drive shows them.
#pragma once

#include <string>
#include <vector>

namespace fatdisk {

// The 8.3 names for a list of file names (the last component of a path,
// UTF-8 or Latin-1), one for each, in their order. A name is folded to
// ASCII as song names are, put in upper case, and the characters outside
// A-Z 0-9 and _-!#$%&'()@^{}~ are left out; the part before the last dot is
// cut to 8 characters and the extension to 3. Names that would come out
// alike are cut to 6 characters and numbered ~1, ~2, ... in their order (5
// characters from ~10 on), so that no two results are alike:
//
//     "Ode to Joy.sng"                         -> "ODETOJOY.SNG"
//     "Greatest hits 1.sng", "Greatest hits 2.sng" -> "GREATE~1.SNG", "GREATE~2.SNG"
//
// A name with nothing left before the extension becomes "SONG"; one that
// would be a DOS device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9) gets a
// leading "_".
std::vector<std::string> dosnames(const std::vector<std::string>& names);

// The one name's 8.3 name, as dosnames() gives it alone.
std::string dosname(const std::string& name);

// True for a name that is already a valid 8.3 name in upper case:
// 1 to 8 allowed characters, then optionally a dot and 1 to 3 more.
bool isdosname(const std::string& name);

// The characters a DOS name may hold besides A-Z and 0-9.
constexpr const char* dospunctuation = "_-!#$%&'()@^{}~";

} // namespace fatdisk
