#include "targetcheck.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/fileio.h"

namespace sngconv {

namespace {

namespace fs = std::filesystem;

// The first bytes of a Standard MIDI File, or of one in a RIFF container.
bool holdsmidi(const char* name)
{
    platform::FilePtr file = platform::openfile(name, "rb");
    if (!file)
        return false;
    unsigned char head[12] = {};
    const std::size_t n = std::fread(head, 1, sizeof head, file.get());
    if (n >= 4 && std::memcmp(head, "MThd", 4) == 0)
        return true;
    return n >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "RMID", 4) == 0;
}

bool refuse(const char* sngfile, const char* why, messages::Messages& messages)
{
    messages.error(std::string("cannot write ") + sngfile + ": " + why);
    return false;
}

} // namespace

bool cantarget(const char* sngfile, const std::vector<std::string>& midfiles, messages::Messages& messages)
{
    if (platform::isstandardstream(sngfile))
        return true;
    std::error_code ec;
    const fs::path target = fs::u8path(sngfile);
    // Only a regular file is replaced; a device or a pipe is written to as
    // it is (and reading a pipe would wait for a writer).
    if (!fs::is_regular_file(target, ec))
        return true;
    for (const std::string& mid : midfiles) {
        if (!platform::isstandardstream(mid.c_str()) && fs::equivalent(target, fs::u8path(mid), ec) && !ec)
            return refuse(sngfile, "it is the MIDI file being converted", messages);
    }
    if (holdsmidi(sngfile))
        return refuse(sngfile, "it holds a MIDI file", messages);
    return true;
}

} // namespace sngconv
