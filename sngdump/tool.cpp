#include "sngdump/tool.h"

#include "sngdump/layout.h"
#include "sngdump/output.h"
#include "sngdump/song.h"

#include "platform/fileio.h"

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>

namespace sngdump {

namespace {

const char usage[] = "usage: sngdump [--json] file.sng\n";

} // namespace

int loadfile(const char* filename, std::size_t limit, std::vector<std::uint8_t>& bytes, std::string& reason)
{
    bytes.clear();
    errno = 0;
    platform::FilePtr file = platform::openfile(filename, "rb");
    if (!file) {
        reason = std::strerror(errno ? errno : ENOENT);
        return 0;
    }
    // Read in blocks up to the limit: a device or a pipe that never ends
    // stops there.
    constexpr std::size_t block = 65536;
    while (bytes.size() < limit) {
        const std::size_t want = std::min(block, limit - bytes.size());
        const std::size_t had = bytes.size();
        bytes.resize(had + want);
        errno = 0;
        const std::size_t got = std::fread(bytes.data() + had, 1, want, file.get());
        bytes.resize(had + got);
        if (got < want) {
            if (std::ferror(file.get())) {
                reason = std::strerror(errno ? errno : EIO);
                return 0;
            }
            break;
        }
    }
    return 1;
}

int runtool(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    bool json = false;
    bool optionsdone = false;
    const char* filename = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsdone && arg == "--") {
            optionsdone = true;
        } else if (!optionsdone && (arg == "-h" || arg == "--help")) {
            out << usage;
            return 0;
        } else if (!optionsdone && arg == "--json") {
            json = true;
        } else if (!optionsdone && arg.size() > 1 && arg[0] == '-') {
            err << "sngdump: unknown option " << arg << "\n" << usage;
            return 2;
        } else if (filename) {
            err << "sngdump: one song file at a time\n" << usage;
            return 2;
        } else {
            filename = argv[i];
        }
    }
    if (!filename) {
        err << usage;
        return 2;
    }

    std::vector<std::uint8_t> bytes;
    std::string reason;
    // One byte more than the largest song file, so that a longer file is
    // seen to be longer.
    if (!loadfile(filename, maxfilesize + 1, bytes, reason)) {
        err << "error: cannot read " << filename << ": " << reason << "\n";
        return 2;
    }
    const Song song = readsong(bytes);
    if (json)
        printjson(out, song, filename);
    else
        printtext(out, song, filename);
    out.flush();
    return song.valid() ? 0 : 1;
}

} // namespace sngdump
