// Writing song images as a song file.
#pragma once

#include <cstdint>
#include <vector>

#include "messages/messages.h"
#include "platform/replacefile.h"
#include "sngformat/layout.h"
#include "sngformat/record.h"
#include "sngconv/songimage.h"
#include "sngconv/songstream.h"

namespace sngconv {

// "song too large for the song file (N bytes of track data, at most
// 974112)": the refusal of track data that the file's addresses cannot
// reach.
std::string toolargetext(std::uint64_t length);

// "song is longer than 256 measures; " and what became of the rest, by
// default "later measures are not stored".
std::string toolongtext(const std::string& rest = "later measures are not stored");

// Makes a song file song by song, in memory, and writes it in one go: add()
// puts one song's tracks after those before it and keeps its record,
// commit() puts the header, the records and both tables in front and writes
// the whole file (at most 977830 bytes) through a ReplacingFile, for a
// regular file, a pipe, a device and "-" (standard output) alike. The tracks
// of the songs lie one after the other in slot order; a slot that gets no
// song keeps the template record and no tracks.
//
// The target is looked at when the first song's tracks are to be made
// (files are prepared, nothing is created: a folder that is missing says so
// before the tracks are made), and the temporary file beside it exists only
// while commit() writes it; it replaces the target only once every write
// and the close succeeded. Otherwise "cannot write FILE: REASON" is
// reported and the target stays as it was. A writer destroyed before
// commit() leaves the target untouched.
//
// Songs whose track data together pass maxtrackdata, which the 16-bit
// addresses reach, are counted and not made; commit() then reports "song
// too large for the song file (...)" and writes nothing.
class SongFileWriter {
public:
    // `sngfile` as messages name it; null: the file is only made, in
    // `bytes` when that is given (a check that writes nothing, or a file
    // that goes elsewhere). A file that is written is also left in `bytes`
    // when that is given (to go onto a disk image too). `sync` as for
    // ReplacingFile::commit().
    SongFileWriter(messages::Messages& messages, const char* sngfile, std::vector<std::uint8_t>* bytes = nullptr,
                   platform::Sync sync = platform::Sync::now);

    // Writes `song` as song `slot`; slots come in increasing order, 0 to 9.
    // Returns false after "cannot write" (later calls do nothing).
    bool add(int slot, SongImage& song);
    // Nothing is written (an input was refused); the songs are still
    // counted.
    void stop() { stopped_ = true; }
    // The songs' track data so far, made or not.
    std::uint64_t total() const { return total_; }
    // Returns true when the file was written and is in place.
    bool commit();

private:
    bool cannotwrite(int error);
    bool opentarget();
    // Address table entries up to the start of song `slot` (exclusive of
    // entries already set) get the current address: the songs between hold
    // nothing.
    void emptyupto(int slot);

    messages::Messages& messages_;
    const char* sngfile_; // as messages name it
    std::vector<std::uint8_t>* bytes_;
    platform::Sync sync_;
    platform::ReplacingFile output_;
    bool opened_ = false;
    bool tostdout_ = false;
    std::vector<std::uint8_t> memory_; // the file, its first trackdataoffset bytes filled at commit()
    bool failed_ = false;
    bool stopped_ = false;
    std::uint64_t total_ = 0;
    sngformat::SongRecord records_[sngformat::songcount];
    sngformat::AddressTable addresstable_{};
    std::uint16_t address_ = sngformat::baseaddress;
    int nextslot_ = 0; // songs before this one are written
};

// Writes the whole song file of one song: header, the ten song records
// (song 0's from the image, songs 1 to 9 empty), both tables and the track
// data. Warns when the song has measures the file cannot hold, and refuses
// a song whose track data does not fit the file's addresses before anything
// is made. Returns true when the file was written.
bool writesongfile(SongImage& song, const char* sngfile, messages::Messages& messages);

} // namespace sngconv
