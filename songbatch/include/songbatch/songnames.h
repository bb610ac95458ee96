// The names of the song files that a folder of MIDI files becomes.
#pragma once

#include <string>
#include <vector>

namespace songbatch {

// The song file a MIDI file becomes in a folder: the last component of its
// name with the extension ".sng" in place of its own ("music/Ode to
// Joy.mid" becomes "Ode to Joy.sng", "song" becomes "song.sng"). Empty when
// the name has no last component to take (such as "music/" or "-").
std::string songfilename(const std::string& midfile);

// The song file names of `midfiles` in one folder, in their order. Two
// inputs that would give one name (alike but for the case of letters, which
// many file systems do not tell apart, the instrument's disks neither) give
// no names: `complaint` then says which ("a/x.mid and b/X.mid would both be
// x.sng"), as it does for an input that gives no name (and "out of
// memory" when memory ran out).
//
// With `dosnames`, the names are the DOS 8.3 names of those names that the
// instrument's disk drive shows (see fatdisk::dosnames: "Ode to Joy.mid"
// becomes "ODETOJOY.SNG"); names that would come out alike end in ~1, ~2,
// ... instead of clashing.
std::vector<std::string> songfilenames(const std::vector<std::string>& midfiles, bool dosnames,
                                       std::string& complaint);

} // namespace songbatch
