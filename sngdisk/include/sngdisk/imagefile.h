// Disk image files: read whole into a fatdisk::Disk, written back safely.
#pragma once

#include "fatdisk/disk.h"

#include <cstddef>
#include <string>
#include <vector>

namespace sngdisk {

// The largest image read: far more than any floppy, enough for a small
// FAT16 image.
constexpr std::size_t maximagesize = std::size_t(64) << 20;

// Reads and checks the image file `path`. Returns "" or the whole message
// ("cannot read disk.img: No such file or directory", "disk.img is damaged:
// file SONG.SNG's cluster chain runs in a loop at cluster 2").
std::string readimage(const std::string& path, fatdisk::Disk& disk);

// Writes the image to `path` through a temporary file that replaces it only
// when all of it was written: the old image stays whole otherwise. Returns
// "" or the message.
std::string writeimage(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Puts song files onto the image `path`, replacing files of their names,
// and writes it back; a missing image is made as a blank disk of `format`
// first. Nothing changes on any failure. Returns "" or the message.
std::string putfiles(const std::string& path, const std::vector<fatdisk::NewFile>& files,
                     fatdisk::Format format = fatdisk::Format::dd720);

// The local time now, as a directory entry keeps it.
fatdisk::Stamp now();

// The name a file is put on a disk under when it is given as `path`: its
// last component, with the extension .sng when `song` (the bytes are a song
// file's), to go through fatdisk::dosnames.
std::string diskfilename(const std::string& path, bool song);

} // namespace sngdisk
