/*
 * Moves whole disk images between files and a fatdisk::Disk in memory. putfiles loads an image or
 * makes a blank one, adds the files in memory and hands the bytes to writeimage as its last step,
 * so an earlier failure leaves the file on the host untouched. Results travel as message strings,
 * where an empty string means success.
 */
#include "sngdisk/imagefile.h"

#include "platform/fileio.h"
#include "platform/replacefile.h"
#include "sngdump/tool.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace sngdisk {

std::string readimage(const std::string& path, fatdisk::Disk& disk)
{
    std::vector<std::uint8_t> bytes;
    std::string reason;
    // One byte over the limit is asked for, so that a file that is too large shows up in the size
    // check below without being read whole.
    if (!sngdump::loadfile(path.c_str(), maximagesize + 1, bytes, reason))
        return "cannot read " + path + ": " + reason;
    if (bytes.size() > maximagesize)
        return path + " is larger than " + std::to_string(maximagesize >> 20) + " MiB: not a floppy disk image";
    const std::string why = disk.load(std::move(bytes));
    return why.empty() ? why : path + " is not a disk image that can be read: " + why;
}

std::string writeimage(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    platform::ReplacingFile output;
    bool ok = output.open(path.c_str());
    int error = 0;
    if (ok) {
        // fwrite need not set errno, so a stale value is cleared first and EIO stands in when it
        // stays 0.
        errno = 0;
        ok = std::fwrite(bytes.data(), 1, bytes.size(), output.stream()) == bytes.size();
        if (!ok) {
            error = errno ? errno : EIO;
            output.abandon();
        }
    }
    ok = ok && output.commit();
    if (ok)
        return "";
    if (!error)
        error = output.error() ? output.error() : EIO;
    return "cannot write " + path + ": " + platform::errortext(error) + " (the image is as it was)";
}

std::string putfiles(const std::string& path, const std::vector<fatdisk::NewFile>& files, fatdisk::Format format)
{
    fatdisk::Disk disk;
    std::error_code ec;
    // An error while looking counts as not missing: readimage then reports it, and no blank disk
    // takes the image's place.
    const bool missing = !std::filesystem::exists(std::filesystem::u8path(path), ec) && !ec;
    std::string why = missing ? disk.load(fatdisk::blankimage(format, "", std::uint32_t(std::time(nullptr))))
                              : readimage(path, disk);
    if (!why.empty())
        return why;
    why = disk.add(files, now(), true);
    if (!why.empty())
        return std::string(files.size() == 1 ? "cannot put the song file on " : "cannot put the song files on ") + path +
               ": " + why;
    return writeimage(path, disk.bytes());
}

fatdisk::Stamp now()
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &t);
#else
    localtime_r(&t, &local);
#endif
    // tm_year counts from 1900 and tm_mon from 0: January 2024 is held as 124 and 0.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::string diskfilename(const std::string& path, bool song)
{
    std::filesystem::path p = std::filesystem::u8path(path).filename();
    if (song)
        p.replace_extension(".sng");
    return p.u8string();
}

} // namespace sngdisk
