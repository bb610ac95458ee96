/*
 * Carries out the sngdisk commands. runtool parses the command line into Options and operands,
 * refuses wrong usage with status 2 and hands over to one function for each command. Each command
 * that works on an existing image reads it whole into a fatdisk::Disk; add and remove change that
 * copy and write it back as their last fallible step, so a failure on the way leaves the image
 * file alone. Failures go through fail, which gives status 1.
 */
#include "sngdisk/tool.h"

#include "sngdisk/imagefile.h"

#include "cmdline/options.h"
#include "fatdisk/disk.h"
#include "fatdisk/dosname.h"
#include "jsontext/jsonstring.h"
#include "platform/fileio.h"
#include "sngdump/song.h"
#include "sngdump/tool.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <system_error>

namespace sngdisk {

namespace {

const std::vector<std::string> usagelines = {
    "usage: sngdisk new IMAGE [--size 720|1440] [--label NAME]",
    "       sngdisk add IMAGE FILE... [--as NAME] [--replace]",
    "       sngdisk list IMAGE [--json]",
    "       sngdisk get IMAGE NAME [OUT]",
    "       sngdisk remove IMAGE NAME...",
};
const char title[] = "sngdisk: floppy disk images for the KORG i3's disk drive";
const char about[] =
    "IMAGE is a raw floppy disk image (.img): the disk's sectors in order, as a USB\n"
    "floppy emulator serves them and as dd writes them to a disk. Files go into\n"
    "the root directory under DOS 8.3 names (ODETOJOY.SNG); a change is written\n"
    "whole or not at all. A FILE or OUT named - is standard input or output.\n"
    "Exit status: 0 done, 1 failed (the image is as it was), 2 wrong usage.";

// Filled in by the parser through references to these members. An empty string means the option
// was not given, so --label with an empty name counts as no label.
struct Options {
    std::string size;
    std::string label;
    std::string as;
    bool replace = false;
    bool json = false;
    bool quiet = false;
};

// Only the two exact sizes that newimage makes get a short name; an image of another size is shown
// by its bytes, such as "1,228,800 bytes".
std::string sizename(std::size_t bytes)
{
    if (bytes == 737280)
        return "720 KB";
    if (bytes == 1474560)
        return "1.44 MB";
    return fatdisk::grouped(bytes) + " bytes";
}

// Gives "2024-03-05T09:07:02" for the JSON and "2024-03-05 09:07" for the listing. setfill lasts
// for the whole stream but setw only for the next value, so each number needs its own.
std::string datetext(const fatdisk::Stamp& s, bool seconds, char between)
{
    std::ostringstream o;
    o << std::setfill('0') << std::setw(4) << s.year << '-' << std::setw(2) << s.month << '-' << std::setw(2) << s.day
      << between << std::setw(2) << s.hour << ':' << std::setw(2) << s.minute;
    if (seconds)
        o << ':' << std::setw(2) << s.second;
    return o.str();
}

// The comparison is exact, so the name has to be in capitals already, and a name that is nothing
// but ".SNG" does not count.
bool songname(const std::string& name)
{
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".SNG") == 0;
}

// What a song file on the disk holds, as sngdump checks it.
struct SongCheck {
    int songs = 0;
    std::size_t problems = 0;
    std::string text() const
    {
        std::string s = "song file: " + std::to_string(songs) + (songs == 1 ? " song, " : " songs, ");
        if (problems == 0)
            return s + "valid";
        return s + "invalid (" + std::to_string(problems) + (problems == 1 ? " problem)" : " problems)");
    }
};

// Returns false, with check untouched, for a file that has neither the signature nor the
// extension. Either one is enough: a .SNG file without the signature is still read, so that its
// problems are counted and not passed over.
bool checksong(const std::vector<std::uint8_t>& bytes, const std::string& name, SongCheck& check)
{
    if (!sngdump::startswithsignature(bytes) && !songname(name))
        return false;
    const sngdump::Song song = sngdump::readsong(bytes);
    check.songs = 0;
    // A slot counts once if it holds data or was written, so an empty slot adds nothing to the
    // number shown.
    for (int s = 0; s < sngdump::songcount; ++s)
        if (song.hasdata[std::size_t(s)] || song.songs[std::size_t(s)].written)
            ++check.songs;
    check.problems = song.problems.size();
    return true;
}

// A name that names a file in the current folder and nothing else.
bool plainname(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // Backslash and colon are refused on every system, since Windows takes them as a separator and
    // a drive or stream mark. The cast matters where char is signed: without it the bytes of a
    // UTF-8 letter would be negative, fall below 0x20 and be refused.
    for (char c : name)
        if (c == '/' || c == '\\' || c == ':' || (unsigned char)c < 0x20 || c == 0x7F)
            return false;
    return true;
}

// Control characters are escaped here, so callers can put names from the disk or the command line
// into a message as they are. The status is returned so that a caller can end with return
// fail(...).
int fail(std::ostream& err, const std::string& why)
{
    err << "error: " << jsontext::printable(why) << "\n";
    return 1;
}

int newimage(const std::string& image, const Options& o, std::ostream& out, std::ostream& err)
{
    // The parser lets through only 720 and 1440, so what is left here is 720 or no size given, and
    // both mean the smaller disk.
    const fatdisk::Format format = o.size == "1440" ? fatdisk::Format::hd1440 : fatdisk::Format::dd720;
    std::error_code ec;
    // With ec the check returns false instead of throwing when the path cannot be looked at;
    // writeimage then meets the trouble and reports it.
    if (std::filesystem::is_regular_file(std::filesystem::u8path(image), ec))
        return fail(err, image + " already exists (a new disk would lose what it holds; remove it first)");
    const std::string why =
        writeimage(image, fatdisk::blankimage(format, o.label, std::uint32_t(std::time(nullptr) * 2654435761u)));
    if (!why.empty())
        return fail(err, why);
    if (!o.quiet)
        out << jsontext::printable(image) << ": new " << sizename(format == fatdisk::Format::dd720 ? 737280 : 1474560) << " disk, "
            << fatdisk::grouped(fatdisk::capacity(format)) << " bytes free\n";
    return 0;
}

// Loads every input file and settles every name before the disk is touched, then adds them all in
// one call, so either all the files go on or none does.
int add(const std::string& image, const std::vector<std::string>& files, const Options& o, std::ostream& out,
        std::ostream& err)
{
    fatdisk::Disk disk;
    std::string why = readimage(image, disk);
    std::error_code ec;
    // The hint is given only when the image is known to be absent. An image that is there but
    // damaged, or that cannot be looked at, keeps the plain message.
    if (!why.empty() && !std::filesystem::exists(std::filesystem::u8path(image), ec) && !ec)
        why += " (sngdisk new " + image + " makes a new disk)";
    if (!why.empty())
        return fail(err, why);
    std::vector<fatdisk::NewFile> adding;
    std::vector<std::string> names;
    for (const std::string& file : files) {
        fatdisk::NewFile n;
        std::string reason;
        // No file larger than the image can fit, so reading stops one byte past that size. This
        // also bounds what is taken from standard input.
        if (!sngdump::loadfile(file.c_str(), disk.layout().imagebytes() + 1, n.bytes, reason))
            return fail(err, "cannot read " + file + ": " + reason);
        if (n.bytes.size() > disk.layout().imagebytes())
            return fail(err, file + " is larger than the whole disk (" + fatdisk::grouped(disk.layout().imagebytes()) +
                                 " bytes)");
        // The name is chosen before the move below, because the content decides the extension: a
        // song file named ode.backup becomes ode.sng. A name from --as is taken as given, and
        // runtool has made sure that there is only one file then.
        names.push_back(o.as.empty() ? diskfilename(file, sngdump::startswithsignature(n.bytes)) : o.as);
        adding.push_back(std::move(n));
    }
    // All names are converted in one call and come back in the same order: names, dosnames, adding
    // and files share one index to the end of this function.
    const std::vector<std::string> dosnames = fatdisk::dosnames(names);
    std::vector<std::string> present;
    for (std::size_t i = 0; i < adding.size(); ++i) {
        adding[i].name = dosnames[i];
        // Clashes are gathered first, so that the message names each of them and not just the
        // first.
        if (disk.find(dosnames[i]) && !o.replace)
            present.push_back(dosnames[i]);
    }
    if (!present.empty()) {
        std::string list;
        for (const std::string& p : present)
            list += (list.empty() ? "" : ", ") + p;
        return fail(err, list + (present.size() == 1 ? " is" : " are") +
                             " already on the disk (--replace puts the new file in its place); nothing was added");
    }
    // This changes only the copy in memory. If it fails the function returns before writeimage,
    // which is what makes "nothing was added" true.
    why = disk.add(adding, now(), o.replace);
    if (!why.empty())
        return fail(err, why + "; nothing was added");
    why = writeimage(image, disk.bytes());
    if (!why.empty())
        return fail(err, why);
    if (!o.quiet) {
        for (std::size_t i = 0; i < adding.size(); ++i)
            out << jsontext::printable(files[i]) << " -> " << adding[i].name << " (" << fatdisk::grouped(adding[i].bytes.size())
                << " bytes)\n";
        out << jsontext::printable(image) << ": " << fatdisk::grouped(disk.freebytes()) << " bytes free\n";
    }
    return 0;
}

// Prints the same facts as JSON or as a table. The JSON has plain numbers and quoted names; the
// table has grouped numbers and escaped names.
int list(const std::string& image, const Options& o, std::ostream& out, std::ostream& err)
{
    fatdisk::Disk disk;
    const std::string why = readimage(image, disk);
    if (!why.empty())
        return fail(err, why);
    // One buffer serves all the files, so its content is that of the file read last.
    std::vector<std::uint8_t> bytes;
    if (o.json) {
        out << "{\"image\": " << jsontext::quoted(image) << ", \"size\": " << disk.layout().imagebytes()
            << ", \"fat\": " << disk.layout().fatbits << ", \"label\": " << jsontext::quoted(disk.label())
            << ", \"free\": " << disk.freebytes() << ", \"files\": [";
        const char* comma = "";
        for (const fatdisk::File& f : disk.files()) {
            out << comma << "\n  {\"name\": " << jsontext::quoted(f.name) << ", \"longname\": "
                << jsontext::quoted(f.longname) << ", \"folder\": " << (f.directory ? "true" : "false")
                << ", \"size\": " << f.size << ", \"date\": \"" << datetext(f.stamp, true, 'T') << "\"";
            SongCheck check;
            // The order of the tests matters: a folder is never read, and checksong sees the
            // buffer only after a read that succeeded, not what an earlier file left in it. A file
            // that cannot be read is still listed, without its song part.
            if (!f.directory && disk.read(f, bytes).empty() && checksong(bytes, f.name, check))
                out << ", \"song\": {\"songs\": " << check.songs << ", \"valid\": "
                    << (check.problems == 0 ? "true" : "false") << ", \"problems\": " << check.problems << "}";
            out << "}";
            comma = ",";
        }
        // The line break comes only after at least one entry, so a disk without files gives
        // "files": []}.
        out << (disk.files().empty() ? "" : "\n") << "]}\n";
        return 0;
    }
    out << jsontext::printable(image) << ": " << sizename(disk.layout().imagebytes()) << " disk (FAT" << disk.layout().fatbits << ")";
    if (!disk.label().empty())
        out << ", label " << jsontext::printable(disk.label());
    out << "\n";
    std::size_t used = 0;
    for (const fatdisk::File& f : disk.files()) {
        // An 8.3 name has at most 12 characters: eight, the dot and three. left stays set on the
        // stream, so right is put back before the sizes.
        out << std::left << std::setw(12) << jsontext::printable(f.name) << std::right << " ";
        if (f.directory)
            out << std::setw(9) << "<folder>";
        else
            out << std::setw(9) << fatdisk::grouped(f.size);
        out << "  " << datetext(f.stamp, false, ' ');
        SongCheck check;
        if (!f.directory && disk.read(f, bytes).empty() && checksong(bytes, f.name, check))
            out << "  " << check.text();
        // The long name is shown only when it tells more than the short one.
        if (!f.longname.empty() && f.longname != f.name)
            out << "  (" << jsontext::printable(f.longname) << ")";
        out << "\n";
        // Folders have a line in the table but are not in the count below it.
        used += f.directory ? 0 : 1;
    }
    out << used << (used == 1 ? " file, " : " files, ") << fatdisk::grouped(disk.freebytes()) << " bytes free\n";
    return 0;
}

// target is a copy because it is completed here: empty means the current folder, a folder gets the
// file's own name added, and - means standard output.
int get(const std::string& image, const std::string& name, std::string target, std::ostream& out, std::ostream& err)
{
    fatdisk::Disk disk;
    std::string why = readimage(image, disk);
    if (!why.empty())
        return fail(err, why);
    const fatdisk::File* f = disk.find(name);
    if (!f)
        return fail(err, "no file " + name + " on " + image);
    std::vector<std::uint8_t> bytes;
    why = disk.read(*f, bytes);
    if (!why.empty())
        return fail(err, why);
    if (platform::isstandardstream(target.c_str())) {
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        // Flushed before the stream is tested, so that a write that fails late, as on a full disk,
        // still gives status 1.
        out.flush();
        return out ? 0 : fail(err, "cannot write to standard output");
    }
    // A damaged or crafted disk may hold any bytes in its names: only a
    // plain file name is used as one here.
    std::string own = plainname(f->longname) ? f->longname : f->name;
    std::error_code ec;
    // The name from the disk is used only when no output file was named, so only then must it be
    // plain. The long name has already given way to the short one if it was not, but the short one
    // can be bad too: "../EVIL" is refused here, while get with an output file still works.
    if ((target.empty() || std::filesystem::is_directory(std::filesystem::u8path(target), ec)) && !plainname(own))
        return fail(err, "the name of " + f->name + " on the disk cannot be a file name here: name OUT");
    if (target.empty())
        target = own;
    else if (std::filesystem::is_directory(std::filesystem::u8path(target), ec))
        target = (std::filesystem::u8path(target) / std::filesystem::u8path(own)).u8string();
    why = writeimage(target, bytes);
    if (!why.empty())
        return fail(err, "cannot write " + target + ": " + why.substr(why.find(": ") + 2));
    return 0;
}

// Takes all the names off the copy in memory and writes once. If one of them is not there, as
// OTHER.SNG next to BIGSONG.SNG, the function ends before writing and the others stay on the disk
// too.
int remove(const std::string& image, const std::vector<std::string>& names, const Options& o, std::ostream& out,
           std::ostream& err)
{
    fatdisk::Disk disk;
    std::string why = readimage(image, disk);
    if (!why.empty())
        return fail(err, why);
    why = disk.remove(names);
    if (!why.empty())
        return fail(err, why + "; nothing was removed");
    why = writeimage(image, disk.bytes());
    if (!why.empty())
        return fail(err, why);
    if (!o.quiet)
        out << jsontext::printable(image) << ": " << fatdisk::grouped(disk.freebytes()) << " bytes free\n";
    return 0;
}

} // namespace

int runtool(int argc, const char* const* argv, std::ostream& out, std::ostream& err)
{
    cmdline::Parser cli("sngdisk", usagelines, title);
    Options o;
    // The function given here checks the value: an empty result accepts it and any other text is
    // the message. o.size is set only for a good value, so no later code has to check it again.
    cli.add({0, "size", cmdline::Option::Value::required, "720|1440",
             "new: the disk's size, 720 KB (the default) or 1.44 MB",
             [&o](const std::string& value) -> std::string {
                 if (value == "720" || value == "1440") {
                     o.size = value;
                     return "";
                 }
                 return "option --size takes 720 or 1440, not " + value;
             }});
    cli.text(0, "label", "NAME", "new: the disk's volume label (11 characters)", o.label);
    cli.text(0, "as", "NAME", "add: the name for the one file, made an 8.3 name", o.as);
    cli.flag(0, "replace", "add: a file of the same name on the disk is replaced", o.replace);
    cli.flag(0, "json", "list: as one JSON object", o.json);
    cli.quiet(o.quiet);
    cli.epilogue(about);
    std::vector<std::string> operands;
    // A status from the parser ends the run here; without one, operands holds the command, the
    // image and what follows them.
    if (std::optional<int> status = cli.parse(argc, argv, operands, out, err))
        return *status;
    if (operands.empty()) {
        err << cli.usage();
        return 2;
    }
    const std::string command = operands[0];
    // Tested before operands[1] and begin() + 2 are used below, which both need two operands. A
    // command that is unknown is named as such, so "sngdisk format" does not ask for an image.
    if (operands.size() < 2)
        return cli.usageerror(err, command == "new" || command == "add" || command == "list" || command == "get" ||
                                           command == "remove"
                                       ? "sngdisk " + command + " needs an image"
                                       : "no command " + command + " (new, add, list, get or remove)");
    const std::string image = operands[1];
    const std::vector<std::string> rest(operands.begin() + 2, operands.end());
    // Returns a status only if the option was given with a command other than its own; an empty
    // result lets the run go on.
    auto only = [&](bool given, const char* option, const char* with) -> std::optional<int> {
        if (given && command != with)
            return cli.usageerror(err, std::string("option --") + option + " goes with sngdisk " + with + " only");
        return std::nullopt;
    };
    // The list is built before the loop starts, so all five checks are made and the first status
    // found is returned.
    for (auto check : {only(!o.size.empty(), "size", "new"), only(!o.label.empty(), "label", "new"),
                       only(!o.as.empty(), "as", "add"), only(o.replace, "replace", "add"),
                       only(o.json, "json", "list")})
        if (check)
            return *check;
    if (command == "new") {
        if (!rest.empty())
            return cli.usageerror(err, "sngdisk new takes one image");
        return newimage(image, o, out, err);
    }
    if (command == "add") {
        if (rest.empty())
            return cli.usageerror(err, "sngdisk add needs the files to add");
        if (!o.as.empty() && rest.size() > 1)
            return cli.usageerror(err, "option --as names one file, not " + std::to_string(rest.size()));
        // Standard input has no file name to make a disk name from, so --as has to supply one. As
        // --as goes with a single file, - cannot be mixed with other files.
        for (const std::string& f : rest)
            if (platform::isstandardstream(f.c_str()) && o.as.empty())
                return cli.usageerror(err, "standard input (-) needs a name on the disk: --as NAME");
        return add(image, rest, o, out, err);
    }
    if (command == "list") {
        if (!rest.empty())
            return cli.usageerror(err, "sngdisk list takes one image");
        return list(image, o, out, err);
    }
    if (command == "get") {
        if (rest.empty() || rest.size() > 2)
            return cli.usageerror(err, "sngdisk get takes the image, a name on it and where to put the file");
        // An empty target tells get to use the file's own name in the current folder.
        return get(image, rest[0], rest.size() == 2 ? rest[1] : "", out, err);
    }
    if (command == "remove") {
        if (rest.empty())
            return cli.usageerror(err, "sngdisk remove needs the names to remove");
        return remove(image, rest, o, out, err);
    }
    // Reached by an unknown command that came with an image; one without was answered further up.
    return cli.usageerror(err, "no command " + command + " (new, add, list, get or remove)");
}

} // namespace sngdisk
