// Song files that must not be written over.
#pragma once

#include <string>
#include <vector>

#include "messages/messages.h"

namespace sngconv {

// Refuses a target that is one of the inputs, or an existing file that
// holds a MIDI file (its first bytes "MThd", or "RIFF" with "RMID"):
// "cannot write FILE: it is the MIDI file being converted" or "cannot
// write FILE: it holds a MIDI file". Returns true when the target may be
// written.
bool cantarget(const char* sngfile, const std::vector<std::string>& midfiles, messages::Messages& messages);

} // namespace sngconv
