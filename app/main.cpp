// tunepack file.mid file.sng: converts a Standard MIDI File into a song file
// for the KORG i3.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cmdline/options.h"
#include "fatdisk/disk.h"
#include "fatdisk/dosname.h"
#include "messages/messages.h"
#include "namefold/namefold.h"
#include "platform/fileio.h"
#include "platform/program.h"
#include "sngdisk/imagefile.h"
#include "sngconv/convert.h"
#include "sngconv/memorywatch.h"
#include "sngconv/report.h"
#include "sngformat/record.h"
#include "sngconv/songset.h"
#include "songbatch/batch.h"
#include "songbatch/songnames.h"

namespace {

const char title[] = "MIDI file to KORG-i3 song converter, tunepack " TUNEPACK_VERSION;
const char usage[] = "usage: tunepack file.mid file.sng";
const char setusage[] = "       tunepack [--continue] -o set.sng file.mid [file.mid ...]";

// The name given with --name as the song takes it (folded to printable
// ASCII and cut, see namefold), or what is wrong with it.
std::string namecomplaint(const std::string& name, std::string& folded)
{
    folded = namefold::songname(name, sngformat::namelength);
    if (name.empty())
        return "option --name takes a name, not an empty one";
    if (folded.empty())
        return "option --name: " + name +
               " has no letter, digit or sign that the instrument shows (ASCII, and letters without their accents)";
    return "";
}

enum class Report { none, text, json };

// The reports of the songs written, on standard output: after the last
// progress line is gone from a terminal both may share.
// A set (-o) has a JSON array, even of one song. False when they did not
// reach standard output (said on standard error).
bool printreports(const std::vector<sngconv::Report>& reports, Report form, messages::Messages& messages,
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

// The song files made, onto the disk image `image` (a new 720 KB disk when
// there is none) in one change: all of them or, on any failure, none, and
// the image as it was. Returns 1 after an error, else 0.
int putondisk(const std::string& image, const std::vector<fatdisk::NewFile>& files, messages::Messages& messages)
{
    if (image.empty() || files.empty())
        return 0;
    const std::string why = sngdisk::putfiles(image, files);
    if (why.empty())
        return 0;
    messages.endprogress();
    messages.beginpart("");
    messages.error(why);
    return 1;
}

// The name on the disk of the song file `sngfile` (made of `midfile`).
std::string diskname(const std::string& sngfile, const std::string& midfile)
{
    const bool named = !platform::isstandardstream(sngfile.c_str());
    return fatdisk::dosname(named ? sngdisk::diskfilename(sngfile, true) : songbatch::songfilename(midfile));
}

int run(int argc, char** argv, messages::Messages& messages)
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
             "the song's name instead of the first track's name or the\nfile's (shown in ASCII, cut to 10 characters)",
             [&settings](const std::string& name) { return namecomplaint(name, settings.name); }});
    cli.epilogue("Converts the Standard MIDI File file.mid into the KORG i3 song file file.sng.\n"
                 "With -o, up to ten MIDI files become the songs 0, 1, 2, ... of set.sng.\n"
                 "With -d DIR, each MIDI file becomes DIR/NAME.sng, NAME being its own name.\n"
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
    std::string folder;
    cli.text('d', "directory", "DIR",
             "convert each MIDI file into a song file of its own in DIR\n(made when missing), named after the MIDI file",
             folder);
    bool dosnames = false;
    cli.flag(0, "dos-names", "with -d: DOS 8.3 names, as the instrument's disk drive\nshows them (ODETOJOY.SNG)",
             dosnames);
    bool check = false;
    cli.flag(0, "check", "read and convert each MIDI file as -d does, and write\nnothing", check);
    std::string disk;
    cli.text(0, "disk", "IMAGE",
             "put the song file (with -d, each song file) onto the floppy\ndisk image IMAGE too, under its DOS name (a new 720 KB\ndisk when IMAGE is missing)",
             disk);
    std::vector<std::string> files;
    if (std::optional<int> status = cli.parse(argc, argv, files, std::cout, std::cerr))
        return *status;
    messages.setquiet(quiet);
    std::vector<sngconv::Report> reported;
    std::vector<sngconv::Report>* reports = report == Report::none ? nullptr : &reported;
    int status = 0;
    if (!disk.empty() && check)
        return cli.usageerror(std::cerr, "--check writes nothing; it cannot be combined with --disk");
    std::vector<fatdisk::NewFile> ondisk;
    std::vector<std::uint8_t> made;
    if (!folder.empty() || check) {
        if (!setfile.empty())
            return cli.usageerror(std::cerr, std::string("option -o makes one song file; it cannot be combined with ") +
                                                 (check ? "--check" : "-d"));
        if (files.empty())
            return cli.usageerror(std::cerr, check ? std::string("no MIDI file to check")
                                                   : "no MIDI file to convert into " + folder);
        if (files.size() > 1 && !settings.name.empty())
            return cli.usageerror(std::cerr, "option --name names one song, not each of " +
                                                 std::to_string(files.size()) + " MIDI files");
        songbatch::Batch batch;
        batch.folder = folder;
        batch.continuelong = continuelong;
        if (!folder.empty()) {
            std::string clash;
            batch.names = songbatch::songfilenames(files, dosnames, clash);
            if (batch.names.empty())
                return messages.nomemory() ? 1 : cli.usageerror(std::cerr, clash);
        }
        batch.check = check;
        batch.midfiles = std::move(files);
        if (!disk.empty()) {
            // The names on the disk: -d's names made 8.3 names (they are
            // already with --dos-names).
            const std::vector<std::string> dos = fatdisk::dosnames(batch.names);
            batch.deliverwritten = true;
            batch.deliver = [&, dos](const std::string& name, std::vector<std::uint8_t>& file, messages::Messages&) {
                const auto at = std::find(batch.names.begin(), batch.names.end(), name);
                ondisk.push_back({dos[std::size_t(at - batch.names.begin())], std::move(file)});
                return true;
            };
        }
        songbatch::BatchCount count;
        status = songbatch::convertbatch(batch, messages, settings, reports, count);
        if (putondisk(disk, ondisk, messages))
            status = 1;
        printreports(reported, report, messages, true);
        // (No line when nothing was read: the folder could not be made.)
        if (!messages.nomemory() && count.converted + count.refused > 0) {
            messages.endprogress();
            std::cerr << songbatch::summaryline(count, check) << "\n";
            std::cerr.flush();
        }
        return status;
    }
    if (!setfile.empty()) {
        if (files.empty())
            return cli.usageerror(std::cerr, "no MIDI file to put into " + setfile);
        if (files.size() > 1 && !settings.name.empty())
            return cli.usageerror(std::cerr, "option --name names one song, not a set of " + std::to_string(files.size()));
        if (report != Report::none && platform::isstandardstream(setfile.c_str()))
            return cli.usageerror(std::cerr, "--report writes standard output, where the song file goes");
        sngconv::SetOptions how;
        how.sngfile = setfile.c_str();
        how.continuelong = continuelong;
        how.bytes = disk.empty() ? nullptr : &made;
        bool written = false;
        status = sngconv::makesongfile(files, how, messages, settings, reports, &written);
        if (written && !disk.empty() && putondisk(disk, {{diskname(setfile, files[0]), std::move(made)}}, messages))
            status = 1;
        return printreports(reported, report, messages, true) ? status : 1;
    }
    if (files.size() < 2) {
        std::cout << title << "\n" << usage << "\n";
        return 2;
    }
    // Files after the second are ignored, and a note says so.
    settings.ignored.assign(files.begin() + 2, files.end());
    if (report != Report::none && platform::isstandardstream(files[1].c_str()))
        return cli.usageerror(std::cerr, "--report writes standard output, where the song file goes");
    // A long song continued is a set of one, with its song lines.
    sngconv::SetOptions how;
    how.sngfile = files[1].c_str();
    how.continuelong = continuelong;
    how.namesongs = continuelong;
    how.bytes = disk.empty() ? nullptr : &made;
    bool written = false;
    status = sngconv::makesongfile({files[0]}, how, messages, settings, reports, &written);
    if (written && !disk.empty() && putondisk(disk, {{diskname(files[1], files[0]), std::move(made)}}, messages))
        status = 1;
    return printreports(reported, report, messages) ? status : 1;
}

// The arguments are UTF-8 on every system (see platform/program.h).
int tunepack(int argc, char** argv)
{
    // The watch comes before the first allocation: memory that runs out
    // anywhere, while the arguments are read too, ends in "error: out of
    // memory" and exit status 1.
    messages::Messages messages;
    return sngconv::watchmemory(messages, [&] { return run(argc, argv, messages); });
}

} // namespace

PLATFORM_PROGRAM_MAIN(tunepack)
