// What the program tests share: tunepack run in a folder, and a small song.
#pragma once

#include <string>
#include <vector>

#include "testsupport/process.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"

namespace apptests {

// Runs tunepack with `args` in `dir`.
inline testsupport::Ran tunepack(const testsupport::TempDir& dir, const std::vector<std::string>& args,
                                 const testsupport::Run& extra = {})
{
    testsupport::Run r = extra;
    r.program = TUNEPACK_EXE;
    r.args = args;
    r.workdir = dir.path().u8string();
    return testsupport::run(r);
}

// A one-measure song named `name`: `key` on channel 0, a third above on
// channel 1.
inline testsupport::Bytes song(const char* name, int key)
{
    testsupport::Track t;
    t.trackname(0, name).noteon(0, 0, key, 100).noteoff(96, 0, key).noteon(0, 1, key + 4, 90).noteoff(192, 1, key + 4);
    return testsupport::Smf(0, 96).track(t.end()).bytes();
}

} // namespace apptests
