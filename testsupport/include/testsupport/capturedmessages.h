// A Messages object whose output a test can read (link messages and
// platform).
#pragma once

#include <cstdio>
#include <string>

#include "messages/messages.h"
#include "platform/tempfile.h"

namespace testsupport {

// Everything written to a file from its start, the file then ready for more.
inline std::string filetext(std::FILE* f)
{
    std::string out;
    std::fflush(f);
    std::fseek(f, 0, SEEK_SET);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    std::fseek(f, 0, SEEK_END);
    return out;
}

class CapturedMessages {
public:
    CapturedMessages() : file_(platform::opentempfile()), messages(file_.get()) {}
    std::string text() { return filetext(file_.get()); }

private:
    platform::FilePtr file_;

public:
    messages::Messages messages;
};

} // namespace testsupport
