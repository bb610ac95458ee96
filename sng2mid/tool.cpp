// The sng2mid program's command line.
#include "sng2mid/convert.h"

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cmdline/options.h"
#include "sngformat/layout.h"

namespace sng2mid {

namespace {

const char usage[] = "usage: sng2mid [--song N] file.sng file.mid";
// Built during static initialisation, so cmdline::version() must not depend on a global of another
// source file that may not be set up yet.
const std::string title = std::string("KORG-i3 song to MIDI file converter, sng2mid ") + cmdline::version();
const char about[] = "Writes song N (0 to 9, default 0) of the song file file.sng as the Standard MIDI\n"
                     "File file.mid, so that any player plays it. The MIDI file is replaced only once\n"
                     "it is complete. Errors and warnings go to standard error; the exit status is 1\n"
                     "after an error.";

} // namespace

// The handler keeps a reference to song, so that variable must outlive the parsing. It returns an
// empty string for an accepted value and the error text otherwise.
cmdline::Option songoption(int& song, const char* help)
{
    return {0, "song", cmdline::Option::Value::required, "N", help, [&song](const std::string& value) {
                if (sngformat::songnumber(value, song))
                    return std::string();
                return "--song takes 0 to " + std::to_string(lastsong) + ", not " + value;
            }};
}

int runtool(int argc, const char* const* argv)
{
    cmdline::Parser cli("sng2mid", {usage}, title);
    int song = 0;
    cli.add(songoption(song, "the song to write, 0 to 9 (default 0)"));
    cli.epilogue(about);
    std::vector<std::string> files;
    // A status means that the parser has ended the run itself; without one, files holds the
    // arguments that are not options.
    if (std::optional<int> status = cli.parse(argc, argv, files, std::cout, std::cerr))
        return *status;
    // Too few arguments print the title and the usage and return 2, while too many are reported as
    // a usage error.
    if (files.size() < 2) {
        std::cout << title << "\n" << usage << "\n";
        return 2;
    }
    if (files.size() > 2)
        return cli.usageerror(std::cerr, "one song file and one MIDI file");
    messages::Messages messages;
    return convert(files[0].c_str(), files[1].c_str(), song, messages);
}

} // namespace sng2mid
