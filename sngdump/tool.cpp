#include "sngdump/tool.h"

#include "sngdump/describe.h"
#include "sngdump/output.h"
#include "sngdump/song.h"

#include "cmdline/options.h"
#include "jsontext/jsonstring.h"
#include "platform/fileio.h"
#include "platform/replacefile.h"
#include "sngformat/layout.h"

#include <cerrno>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <sstream>

namespace sngdump {

namespace {

const char usage[] = "usage: sngdump [options] file.sng";
const char title[] = "sngdump: shows what a KORG i3 song file holds and checks it";
const char about[] = "Prints the songs, their settings and every track measure by measure, then the\n"
                     "file's problems; with --svg, one song as a piano-roll picture instead, and with\n"
                     "--notes the notes of one song as they sound, joined over bar lines. A song\n"
                     "has 17 tracks: tracks 0 to 15 hold MIDI channels 1 to 16, and track 16, the\n"
                     "song-wide track, holds the tempo changes. A file named - is standard input.\n"
                     "Exit status: 0 valid, 1 invalid, 2 wrong usage or unreadable.";

// What sngdump prints, into a file that is replaced only when all of it
// was written.
bool writeoutput(const std::string& filename, const std::string& text, std::ostream& err)
{
    platform::ReplacingFile output;
    bool ok = output.open(filename.c_str());
    if (ok) {
        errno = 0;
        ok = std::fwrite(text.data(), 1, text.size(), output.stream()) == text.size();
        if (!ok) {
            const int error = errno ? errno : EIO;
            output.abandon();
            errno = error;
        }
    }
    ok = ok && output.commit();
    if (!ok)
        err << "error: cannot write " << jsontext::printable(filename) << ": " << platform::errortext(output.error() ? output.error() : errno)
            << "\n";
    return ok;
}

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
    bool svg = false;
    cli.flag(0, "svg", "draw one song as a piano-roll picture (SVG)", svg);
    bool notes = false;
    cli.flag(0, "notes", "list the notes of one song, joined over bar lines", notes);
    int only = -1;
    cli.add({0, "song", cmdline::Option::Value::required, "N",
             "only song N (0 to 9): the song to draw or whose notes to\nlist (song 0 without it), or the only song of the listing",
             [&only](const std::string& value) -> std::string {
                 if (sngformat::songnumber(value, only))
                     return "";
                 return "option --song takes a song number 0 to 9, not " + value;
             }});
    std::string outfile;
    cli.text('o', "output", "FILE", "write to FILE instead of standard output", outfile);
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
    if (json && svg)
        return cli.usageerror(err, "--json or --svg, not both");
    if (notes && (json || svg))
        return cli.usageerror(err, "--notes is a listing of its own, without --json or --svg");
    if (json && only >= 0)
        return cli.usageerror(err, "option --song does not go with --json, which holds every song");
    const char* filename = files[0].c_str();

    std::vector<std::uint8_t> bytes;
    std::string reason;
    // One byte more than the largest song file, so that a longer file is
    // seen to be longer.
    if (!loadfile(filename, sngformat::maxfilesize + 1, bytes, reason)) {
        err << "error: cannot read " << jsontext::printable(filename) << ": " << reason << "\n";
        return 2;
    }
    const Song song = readsong(bytes);
    std::ostringstream made;
    std::ostream& to = outfile.empty() ? out : made;
    if (json) {
        printjson(to, song, filename);
    } else if (notes) {
        printnotes(to, song, only < 0 ? 0 : only);
    } else if (svg) {
        printsvg(to, song, only < 0 ? 0 : only, filename);
        // The picture says only that the file is damaged; the problems go
        // to the error stream.
        if (!song.valid())
            err << problemlines(song) << "invalid: " << song.problems.size()
                << (song.problems.size() == 1 ? " problem\n" : " problems\n");
    } else {
        printtext(to, song, filename, only);
    }
    if (!outfile.empty() && !writeoutput(outfile, made.str(), err))
        return 2;
    // The program's end checks that the output reached standard output.
    return song.valid() ? 0 : 1;
}

} // namespace sngdump
