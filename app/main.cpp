// tunepack file.mid file.sng: converts a Standard MIDI File into a song file
// for the KORG i3.

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cmdline/options.h"
#include "platform/fileio.h"
#include "platform/program.h"
#include "sngconv/convert.h"
#include "sngconv/memorywatch.h"
#include "sngconv/messages.h"
#include "sngconv/report.h"
#include "sngconv/songformat.h"
#include "sngconv/songset.h"

namespace {

const char title[] = "MIDI file to KORG-i3 song converter, tunepack " TUNEPACK_VERSION;
const char usage[] = "usage: tunepack file.mid file.sng";
const char setusage[] = "       tunepack [--continue] -o set.sng file.mid [file.mid ...]";

// What is wrong with a song name given with --name, or "" when nothing: the
// song record holds up to 10 bytes, shown by the instrument as ASCII.
std::string namecomplaint(const std::string& name)
{
    const std::string what = "option --name takes 1 to " + std::to_string(sngconv::namelength) +
                             " characters of printable ASCII";
    if (name.empty())
        return what + ", not an empty name";
    for (unsigned char c : name)
        if (c < 0x20 || c > 0x7E)
            return what + ", not " + name;
    if (name.size() > sngconv::namelength)
        return what + "; " + name + " has " + std::to_string(name.size());
    return "";
}

enum class Report { none, text, json };

// The reports of the songs written, on standard output: after the last
// progress line is gone from a terminal both may share.
// A set (-o) has a JSON array, even of one song. False when they did not
// reach standard output (said on standard error).
bool printreports(const std::vector<sngconv::Report>& reports, Report form, sngconv::Messages& messages,
                  bool set = false)
{
    if (form == Report::none || reports.empty())
        return true;
    messages.endprogress();
    if (form == Report::json) {
        std::cout << (set ? sngconv::reportjson(reports) : sngconv::reportjson(reports[0])) << "\n";
    } else {
        for (std::size_t i = 0; i < reports.size(); ++i)
            std::cout << (i ? "\n" : "") << sngconv::reporttext(reports[i]);
    }
    if (int error = platform::flushstandardoutput()) {
        messages.error(std::string("cannot write standard output: ") + std::strerror(error));
        return false;
    }
    return true;
}

int run(int argc, char** argv, sngconv::Messages& messages)
{
    cmdline::Parser cli("tunepack", {usage, setusage}, title);
    bool quiet = false;
    cli.quiet(quiet);
    std::string setfile;
    cli.text('o', "output", "FILE", "write the MIDI files as the songs 0, 1, ... of one song file FILE", setfile);
    bool continuelong = false;
    cli.flag(0, "continue", "a song longer than 256 measures continues in the next songs", continuelong);
    sngconv::Settings settings;
    cli.add({0, "name", cmdline::Option::Value::required, "NAME",
             "the song's name (1 to 10 letters, digits, spaces or ASCII\nsigns) instead of the first track's name",
             [&settings](const std::string& name) {
                 settings.name = name;
                 return namecomplaint(name);
             }});
    cli.epilogue("Converts the Standard MIDI File file.mid into the KORG i3 song file file.sng.\n"
                 "With -o, up to ten MIDI files become the songs 0, 1, 2, ... of set.sng.\n"
                 "The song file is replaced only once it is complete. A file named - is standard\n"
                 "input (file.mid) or standard output (file.sng). Progress lines, warnings and\n"
                 "errors go to standard error; the exit status is 1 after an error.");
    Report report = Report::none;
    cli.add({0, "report", cmdline::Option::Value::optional, "json",
             "after the conversion, what each song holds and what it could\nnot keep, on standard output (=json: as JSON)",
             [&report](const std::string& form) {
                 if (!form.empty() && form != "json")
                     return "option --report takes json or no value, not " + form;
                 report = form.empty() ? Report::text : Report::json;
                 return std::string();
             }});
    std::vector<std::string> files;
    if (std::optional<int> status = cli.parse(argc, argv, files, std::cout, std::cerr))
        return *status;
    messages.setquiet(quiet);
    std::vector<sngconv::Report> reported;
    std::vector<sngconv::Report>* reports = report == Report::none ? nullptr : &reported;
    int status = 0;
    if (!setfile.empty()) {
        if (files.empty())
            return cli.usageerror(std::cerr, "no MIDI file to put into " + setfile);
        if (files.size() > 1 && !settings.name.empty())
            return cli.usageerror(std::cerr, "option --name names one song, not a set of " + std::to_string(files.size()));
        if (report != Report::none && platform::isstandardstream(setfile.c_str()))
            return cli.usageerror(std::cerr, "--report writes standard output, where the song file goes");
        status = sngconv::convertset(files, setfile.c_str(), continuelong, messages, settings, reports);
        return printreports(reported, report, messages, true) ? status : 1;
    }
    if (files.size() < 2) {
        std::cout << title << "\n" << usage << "\n";
        return 2;
    }
    // Files after the second are ignored.
    if (report != Report::none && platform::isstandardstream(files[1].c_str()))
        return cli.usageerror(std::cerr, "--report writes standard output, where the song file goes");
    if (continuelong)
        status = sngconv::convertset({files[0]}, files[1].c_str(), true, messages, settings, reports);
    else
        status = sngconv::convert(files[0].c_str(), files[1].c_str(), messages, settings, reports);
    return printreports(reported, report, messages) ? status : 1;
}

// The arguments are UTF-8 on every system (see platform/program.h).
int tunepack(int argc, char** argv)
{
    // The watch comes before the first allocation: memory that runs out
    // anywhere, while the arguments are read too, ends in "error: out of
    // memory" and exit status 1.
    sngconv::Messages messages;
    return sngconv::watchmemory(messages, [&] { return run(argc, argv, messages); });
}

} // namespace

PLATFORM_PROGRAM_MAIN(tunepack)
