// Writing song images as a song file.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/replacefile.h"
#include "sngconv/messages.h"
#include "sngconv/songformat.h"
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

// Writes a song file song by song: open() writes the fixed parts (header,
// ten template records, placeholder tables), add() writes one song's tracks
// and keeps its record, commit() writes the records and both tables over
// their placeholders and puts the file in place. The tracks of the songs
// lie one after the other in slot order; a slot that gets no song keeps the
// template record and no tracks.
//
// Everything goes to a temporary file beside the target, which replaces the
// target only once every write, seek and the close succeeded; otherwise
// "cannot write FILE: REASON" is reported and the target stays as it was.
// A writer destroyed before commit() leaves the target untouched. A target
// that cannot be replaced or cannot seek (a pipe, a device) and "-" for
// standard output get the file in one go at commit(), made in memory.
//
// The caller keeps the songs' track data within maxtrackdata (see
// SongImage::tracklength), so that the 16-bit addresses do not wrap.
class SongFileWriter {
public:
    explicit SongFileWriter(Messages& messages) : messages_(messages) {}

    // Returns false after "cannot write".
    bool open(const char* sngfile);
    // Writes `song` as song `slot`; slots come in increasing order, 0 to 9.
    // Returns false after "cannot write" (later calls do nothing).
    bool add(int slot, SongImage& song);
    // Returns true when the file was written and is in place.
    bool commit();

private:
    bool cannotwrite(int error);
    // Address table entries up to the start of song `slot` (exclusive of
    // entries already set) get the current address: the songs between hold
    // nothing.
    void emptyupto(int slot);

    Messages& messages_;
    const char* sngfile_ = nullptr; // as messages name it
    platform::ReplacingFile output_;
    bool tostdout_ = false;
    std::vector<std::uint8_t> memory_; // the file, when it goes out in one go
    std::optional<SongStream> out_;
    bool failed_ = false;
    SongRecord records_[songcount];
    AddressTable addresstable_{};
    std::uint16_t address_ = baseaddress;
    int nextslot_ = 0; // songs before this one are written
};

// Writes the whole song file of one song: header, the ten song records
// (song 0's from the image, songs 1 to 9 empty), both tables and the track
// data. Warns when the song has measures the file cannot hold, and refuses
// a song whose track data does not fit the file's addresses before anything
// is written. Returns true when the file was written.
bool writesongfile(SongImage& song, const char* sngfile, Messages& messages);

} // namespace sngconv
