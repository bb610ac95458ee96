// The extra table and the address table, and the tracks that the address
// table places.
#include "reader.h"

#include <algorithm>

namespace sngdump {

namespace {

// "entry 25 (song 1, track 8)": what an address table entry starts.
std::string entryname(int k)
{
    std::string name = "address table entry " + std::to_string(k);
    if (k < songcount * trackcount)
        return name + " (song " + std::to_string(k / trackcount) + ", track " + std::to_string(k % trackcount) + ")";
    if (k == songcount * trackcount)
        return name + " (end of song 9)";
    return name + " (end of extra buffer " + std::to_string(k - songcount * trackcount - 1) + ")";
}

// Entries first..last must all equal entry `same`: the songs or buffers
// they start hold nothing.
void checkequal(const Song& song, int first, int last, int same, const char* why, Problems& problems)
{
    int differing = 0;
    int firstdiffering = 0;
    for (int k = first; k <= last; ++k) {
        if (song.addresses[k] != song.addresses[same] && differing++ == 0)
            firstdiffering = k;
    }
    if (differing == 0)
        return;
    std::string message = entryname(firstdiffering) + " is " + hex(song.addresses[firstdiffering], 4) + ", not " +
                          hex(song.addresses[same], 4) + " like entry " + std::to_string(same) + ": " + why;
    if (differing > 1)
        message += " (" + std::to_string(differing - 1) + " more entries differ)";
    problems.add(addresstableoffset + 2 * firstdiffering, std::move(message));
}

void readextratable(const ByteView& file, Problems& problems)
{
    const std::uint8_t* table = file.at(extratableoffset, 2 * std::size_t(extrabuffercount));
    if (!table)
        return;
    // tunepack never fills the extra buffers: each entry is the meter code
    // of an empty buffer (0x13) and its measure count (0).
    std::uint8_t expected[2 * std::size_t(extrabuffercount)];
    for (std::size_t k = 0; k < std::size_t(extrabuffercount); ++k) {
        expected[2 * k] = emptyextra[0];
        expected[2 * k + 1] = emptyextra[1];
    }
    comparebytes(problems, table, expected, sizeof expected, extratableoffset,
                 "extra table (each entry 0x13 0x00, an empty buffer)");
}

} // namespace

void readtracks(const ByteView& file, Song& song, Problems& problems)
{
    if (!song.hastables)
        return;
    // The tracks lie in table order without overlapping. A track that would
    // begin inside bytes already read as another track (the table's order is
    // then reported) is not read again: so a damaged table cannot make the
    // 170 tracks read the file 170 times.
    std::size_t readto = 0;
    for (int s = 0; s < songcount; ++s) {
        for (int t = 0; t < trackcount; ++t) {
            Track& track = song.songs[s].tracks[t];
            const int k = s * trackcount + t;
            std::uint16_t start = song.addresses[k];
            std::uint16_t end = song.addresses[k + 1];
            if (start < baseaddress)
                continue; // reported with the table; no place in the file
            track.offset = addressoffset(start);
            bool bounded = end >= start;
            if (bounded)
                track.space = addressoffset(end) - track.offset;
            if (bounded && track.space == 0)
                continue;
            if (track.offset < readto)
                continue;
            if (track.offset >= file.size()) {
                problems.add(file.size(), trackname(track) + " begins at offset " + hex(track.offset, 6) +
                                              ", past the end of the file");
                continue;
            }
            std::size_t limit = bounded ? std::min(addressoffset(end), file.size()) : file.size();
            readtrack(file, track, limit, bounded, problems);
            readto = std::max(readto, track.offset + std::max(track.written, std::size_t(1)));
        }
    }
}

void readtables(const ByteView& file, Song& song, Problems& problems)
{
    readextratable(file, problems);
    const std::uint8_t* table = file.at(addresstableoffset, 2 * addresscount);
    if (!table)
        return;
    song.hastables = true;
    for (int k = 0; k < addresscount; ++k)
        song.addresses[k] = word(table + 2 * k);

    if (song.addresses[0] != baseaddress)
        problems.add(addresstableoffset, entryname(0) + " is " + hex(song.addresses[0], 4) + ", not " +
                                             hex(baseaddress, 4) + ", the start of the track data");
    // The tracks of all ten songs lie one after the other.
    for (int k = 1; k <= songcount * trackcount; ++k) {
        if (song.addresses[k] < song.addresses[k - 1])
            problems.add(addresstableoffset + 2 * k, entryname(k) + " is " + hex(song.addresses[k], 4) +
                                                         ", before entry " + std::to_string(k - 1) + " (" +
                                                         hex(song.addresses[k - 1], 4) + ")");
    }
    checkequal(song, songcount * trackcount + 1, addresscount - 1, songcount * trackcount,
               "the extra buffers are empty", problems);

    for (int s = 0; s < songcount; ++s) {
        for (int t = 0; t < trackcount; ++t) {
            if (song.addresses[s * trackcount + t] != song.addresses[s * trackcount + t + 1])
                song.hasdata[s] = true;
        }
    }
}

} // namespace sngdump
