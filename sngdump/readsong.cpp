// Reading a whole song file: header, records, tables, the file's length
// against the address table, then the tracks.
#include "reader.h"
#include "sngdump/timeline.h"

namespace sngdump {

namespace {

const char* partat(std::size_t offset)
{
    if (offset < recordsoffset)
        return "header";
    if (offset < extratableoffset)
        return "song records";
    if (offset < addresstableoffset)
        return "extra table";
    return "address table";
}

void checklength(const Song& song, Problems& problems)
{
    if (song.size < trackdataoffset)
        problems.add(song.size, "file ends at offset " + hex(song.size, 6) + ", inside the " + partat(song.size) +
                                    " (a song file has at least " + std::to_string(trackdataoffset) + " bytes)");
    if (song.size > maxfilesize)
        problems.add(maxfilesize, "file goes on past offset " + hex(maxfilesize, 6) +
                                      ", the farthest that 16-bit addresses reach");
    const int last = songcount * trackcount; // the end of song 9's tracks
    if (!song.hastables || song.addresses[last] < baseaddress)
        return;
    const std::size_t end = addressoffset(song.addresses[last]);
    if (song.size < end)
        problems.add(song.size, "file ends at offset " + hex(song.size, 6) +
                                    ", but the address table ends the songs' tracks at " + hex(end, 6));
    else if (song.size > end)
        problems.add(end, std::to_string(song.size - end) + " bytes after the end of the songs' tracks at " +
                              hex(end, 6) + " (by the address table)");
}

} // namespace

Song readsong(const std::uint8_t* data, std::size_t size)
{
    Song song;
    song.size = data ? size : 0;
    for (int s = 0; s < songcount; ++s) {
        song.songs[s].number = s;
        for (int t = 0; t < trackcount; ++t) {
            song.songs[s].tracks[t].song = s;
            song.songs[s].tracks[t].number = t;
        }
    }
    const ByteView file(data, song.size);
    Problems problems(song.problems);
    readheader(file, problems);
    readrecords(file, song.songs, problems);
    readtables(file, song, problems);
    // The file's length before the tracks: a damaged track can bring many
    // problems, and those past the limit are only counted.
    checklength(song, problems);
    readtracks(file, song, problems);
    // What the songs' time lines meet: meters that disagree, notes that
    // cannot be joined.
    for (const SongSlot& slot : song.songs)
        for (Problem& p : songtimeproblems(slot))
            problems.add(p.offset, std::move(p.message));
    problems.finish();
    return song;
}

Song readsong(const std::vector<std::uint8_t>& bytes) { return readsong(bytes.data(), bytes.size()); }

std::vector<Problem> check(const std::vector<std::uint8_t>& bytes) { return readsong(bytes).problems; }

} // namespace sngdump
