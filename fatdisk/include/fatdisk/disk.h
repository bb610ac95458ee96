// FAT12 and FAT16 floppy disk images, held in memory.
//
// An image is the disk's sectors in order, as a USB floppy emulator serves
// them and as `dd` writes them to a real floppy. Disk reads one, checks
// every field and cluster chain it follows, lists and reads the files of
// its root directory, and adds and removes files. Nothing here touches the
// file system: the caller loads the bytes and writes them back.
//
//     fatdisk::Disk disk;
//     std::string why = disk.load(std::move(bytes));       // "" when it reads
//     for (const fatdisk::File& f : disk.files()) ... f.name, f.size
//     why = disk.add({{"ODETOJOY.SNG", songbytes}}, when); // all or nothing
//     ... write disk.bytes() back
//
// Failures return a message in plain words ("" for success) and leave the
// disk as it was: a change either happens whole or not at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fatdisk {

// The two floppy formats of a DOS-era instrument's drive.
enum class Format {
    dd720,  // 737,280 bytes: 80 tracks, 2 sides, 9 sectors of 512 bytes
    hd1440, // 1,474,560 bytes: 18 sectors a track
};

// A directory entry's date and time (local time, two-second steps).
struct Stamp {
    int year = 1980; // 1980..2107
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// What the boot sector says, as read from its fields.
struct Layout {
    std::uint32_t sectorsize = 0;     // bytes per sector
    std::uint32_t clustersectors = 0; // sectors per cluster
    std::uint32_t reservedsectors = 0;
    std::uint32_t fatcount = 0;
    std::uint32_t rootentries = 0;
    std::uint32_t totalsectors = 0;
    std::uint32_t fatsectors = 0; // sectors of one FAT
    std::uint8_t media = 0;
    std::uint32_t tracksectors = 0; // sectors per track
    std::uint32_t heads = 0;
    // Worked out from the fields above.
    int fatbits = 0;               // 12 or 16
    std::uint32_t clustercount = 0; // data clusters, numbered 2 to clustercount + 1
    std::size_t fatoffset = 0;      // of the first FAT
    std::size_t rootoffset = 0;
    std::size_t dataoffset = 0;     // of cluster 2
    std::size_t clusterbytes() const { return std::size_t(sectorsize) * clustersectors; }
    std::size_t imagebytes() const { return std::size_t(sectorsize) * totalsectors; }
};

// A file (or folder) of the root directory.
struct File {
    std::string name;     // the 8.3 name as the instrument shows it: "ODETOJOY.SNG"
    std::string longname; // the long name (UTF-8) another system gave it, else ""
    std::uint32_t size = 0;
    Stamp stamp;
    bool directory = false;
    std::uint16_t firstcluster = 0;
    std::size_t slot = 0;      // its entry in the root directory
    std::size_t longslots = 0; // the long-name entries just before it
};

// A file to put on the disk.
struct NewFile {
    std::string name; // a valid 8.3 name (see dosname.h); upper case
    std::vector<std::uint8_t> bytes;
};

// A new blank disk: the boot sector a DOS-era drive reads (media byte F9 or
// F0, signature 55 AA, a boot stub that says the disk is not bootable), two
// empty FATs and an empty root directory holding the volume label when one
// is given. `label` is cut to 11 characters of the ones a label may hold;
// `serial` is the volume serial number.
std::vector<std::uint8_t> blankimage(Format format, const std::string& label = "", std::uint32_t serial = 0);

// The bytes an empty disk of that format holds in files: 730,112 for 720 KB.
std::size_t capacity(Format format);

class Disk {
public:
    // Reads and checks an image. Returns "" when it is a FAT12 or FAT16
    // disk this can read, else what is wrong with it; the disk is then
    // empty.
    std::string load(std::vector<std::uint8_t> bytes);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    const Layout& layout() const { return layout_; }
    // The root directory's files and folders, in directory order (without
    // the volume label and the long-name entries).
    const std::vector<File>& files() const { return files_; }
    // The volume label, "" when there is none.
    const std::string& label() const { return label_; }
    std::size_t freebytes() const { return std::size_t(freeclusters_) * layout_.clusterbytes(); }
    // The bytes a file takes on the disk (whole clusters).
    std::size_t footprint(std::size_t size) const;

    // The file of that name: its 8.3 name or its long name, in any case.
    // Null when there is none.
    const File* find(const std::string& name) const;
    // The bytes of a file.
    std::string read(const File& file, std::vector<std::uint8_t>& out) const;

    // Puts files into the root directory. Nothing is added when any of them
    // does not fit, when a name is not a valid 8.3 name or given twice, when
    // a name is already on the disk (unless `replace`: the old file goes)
    // or when the root directory has no room for the entries.
    std::string add(const std::vector<NewFile>& files, const Stamp& stamp, bool replace);
    // Removes files (and their long-name entries) by name; nothing is
    // removed when any name is not on the disk or names a folder.
    std::string remove(const std::vector<std::string>& names);

private:
    std::vector<std::uint8_t> bytes_;
    Layout layout_;
    std::vector<File> files_;
    std::string label_;
    std::uint32_t freeclusters_ = 0;
};

} // namespace fatdisk

namespace fatdisk {

// A count with commas between the thousands, as the messages write byte
// counts: "730,112".
std::string grouped(std::uint64_t count);

} // namespace fatdisk
