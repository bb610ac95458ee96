#include "sngdump/tool.h"

#include "sngdump/layout.h"
#include "sngdump/output.h"
#include "sngdump/song.h"

#include "cmdline/options.h"
#include "platform/fileio.h"

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>

namespace sngdump {

namespace {

const char usage[] = "usage: sngdump [options] file.sng";
const char title[] = "sngdump: shows what a KORG i3 song file holds and checks it";
const char about[] = "Prints the songs, their settings and every track measure by measure, then the\n"
                     "file's problems. A song has 17 tracks: tracks 0 to 15 hold MIDI channels 1 to\n"
                     "16, and track 16, the song-wide track, holds the tempo changes. A file named -\n"
                     "is standard input. Exit status: 0 valid, 1 invalid, 2 wrong usage or unreadable.";

} // namespace

int loadfile(const char* filename, std::size_t limit, std::vector<std::uint8_t>& bytes, std::string& reason)
{
    bytes.clear();
    errno = 0;
    const bool standardinput = platform::isstandardstream(filename);
    platform::FilePtr opened = standardinput ? nullptr : platform::openfile(filename, "rb");
    std::FILE* file = standardinput ? stdin : opened.get();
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
        const std::size_t got = std::fread(bytes.data() + had, 1, want, file);
        bytes.resize(had + got);
        if (got < want) {
            if (std::ferror(file)) {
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
    cmdline::Parser cli("sngdump", {usage}, title);
    bool json = false;
    cli.flag(0, "json", "print the song file as one JSON object", json);
    cli.epilogue(about);
    std::vector<std::string> files;
    if (std::optional<int> status = cli.parse(argc, argv, files, out, err))
        return *status;
    if (files.empty()) {
        err << usage << "\n";
        return 2;
    }
    if (files.size() > 1)
        return cli.usageerror(err, "one song file at a time");
    const char* filename = files[0].c_str();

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
