// One track's byte stream: for each measure a 4-byte header and its events,
// then a 4-byte end record, then 0x00 bytes up to a multiple of 16 (the
// bytes: sngformat/events.h).
#include "reader.h"
#include "sngformat/events.h"

#include <algorithm>

namespace sngdump {

namespace {

// Measure headers have one byte for the index: measures above 255 are not
// stored, while the end record still counts them.
using sngformat::storedmeasures;

// Stores the measure even when its header is faulty, so the events after it have a place to go.
// The index expected is the number of headers read so far, so headers 0, 2, 3 give two problems: 2
// where 1 comes next, then 3 where 2 comes next.
void readheader(const std::uint8_t* b, std::size_t at, Track& track, Problems& problems)
{
    const std::size_t expected = track.measures.size();
    const std::string where = trackname(track) + ", measure header " + hexbytes(b, 4);
    // With 256 measures stored, the expected index no longer fits one byte, so this test comes
    // first and the index itself is not compared.
    if (expected >= storedmeasures)
        problems.add(at, where + " after measure 255 (later measures are not stored)");
    else if (std::size_t(b[0]) != expected)
        problems.add(at, where + ": measure " + std::to_string(b[0]) + " where measure " + std::to_string(expected) +
                             " comes next");
    if (b[1] != sngformat::measureheaderkind)
        problems.add(at + 1, where + ": byte 1 is " + hex(b[1]) + ", not 0x60");
    if (b[2] != 0)
        problems.add(at + 2, where + ": byte 2 is " + hex(b[2]) + ", not 0x00 (no measure repeated)");
    // The top bits are tested first so that one meter byte gives one problem at most: 0xC5 is
    // reported here, 0x05 by the branch below.
    if (b[3] & 0xC0)
        problems.add(at + 3, where + ": meter byte " + hex(b[3]) + " has its top two bits set");
    else if ((b[3] & 0x30) == 0)
        problems.add(at + 3, where + ": meter code " + hex(b[3]) + " names no denominator");

    Measure m;
    m.offset = at;
    m.index = b[0];
    m.metercode = b[3];
    track.measures.push_back(std::move(m));
}

// Setting hasend stops the loop in readtrack and lets it go on to the padding; that happens for a
// faulty end record too.
void readend(const std::uint8_t* b, std::size_t at, Track& track, Problems& problems)
{
    const std::string where = trackname(track) + ", end record " + hexbytes(b, 4);
    track.hasend = true;
    // Only 10 bits are taken, so stray high bits in byte 3 are reported below without changing the
    // index.
    track.endindex = static_cast<std::uint16_t>(sngformat::endindexof(b));
    // Bytes 0 and 1 are the same for every index. The kind alone does not settle byte 1: 0x70 to
    // 0x7F all count as endkind, but only 0x71 is right.
    const sngformat::EventBytes expected = sngformat::endrecord(track.endindex);
    if (b[0] != expected[0] || b[1] != expected[1])
        problems.add(at, where + ": begins " + hex(b[0]) + " " + hex(b[1]) + ", not 0x80 0x71");
    if (b[3] & 0xFC)
        problems.add(at + 3, where + ": byte 3 is " + hex(b[3]) + "; only its low two bits belong to the index");

    // Three measures call for index 2. Zero is handled first because count - 1 would wrap around.
    const std::size_t count = track.measures.size();
    if (count == 0)
        problems.add(at, where + " without any measure (a track without measures has no bytes)");
    else if (count < storedmeasures && std::size_t(track.endindex) != count - 1)
        problems.add(at + 2, where + ": last measure " + std::to_string(track.endindex) + ", but the track has " +
                                 std::to_string(count) + " measures");
    // With all 256 storable measures present, the track may have had more:
    // the index counts them in 10 bits, so any value is possible.
}

// Needs track.written set, with `end` just past the end record. For 20 bytes written, padded is 32
// and the 12 bytes from `end` are checked; the first problem stops the check, so a track filled
// with stray data gives one message.
void readpadding(const ByteView& file, Track& track, std::size_t end, Problems& problems)
{
    const std::size_t padded = track.written + sngformat::padding(track.written);
    for (std::size_t at = end; at < track.offset + padded; ++at) {
        const std::uint8_t* b = file.at(at, 1);
        if (!b) {
            problems.add(at, trackname(track) + ": the file ends in the padding after the end record");
            return;
        }
        if (*b != 0) {
            problems.add(at, trackname(track) + ": padding byte " + hex(*b) + " after the end record (padding is 0x00)");
            return;
        }
    }
}

} // namespace

std::string trackname(const Track& track)
{
    const std::string name = "track " + std::to_string(track.number);
    return track.song == 0 ? name : "song " + std::to_string(track.song) + ", " + name;
}

// Walks the track four bytes at a time up to its end record, filling in the measures, and then
// compares its padded size with the address table if the track is bounded. What was read stays in
// the track even when problems are found.
void readtrack(const ByteView& file, Track& track, std::size_t limit, bool bounded, Problems& problems)
{
    std::size_t at = track.offset;
    std::string where; // "track 3, measure 2", made when a measure begins
    // Both values are unsigned, so at < limit must hold before the subtraction. A rest of fewer
    // than four bytes is not read as an event.
    while (!track.hasend && at < limit && limit - at >= 4) {
        const std::uint8_t* b = file.at(at, 4);
        if (!b)
            break;
        const std::uint8_t kind = sngformat::kindof(b);
        if (kind == sngformat::measureheaderkind) {
            // The name made next counts the headers read, from 0, and not the index byte, so a
            // wrong index does not mislabel the events that follow.
            readheader(b, at, track, problems);
            where = trackname(track) + ", measure " + std::to_string(track.measures.size() - 1);
        } else if (kind == sngformat::endkind) {
            readend(b, at, track, problems);
        } else if (track.measures.empty()) {
            // Such an event is reported and dropped, as no measure exists to hold it.
            problems.add(at, trackname(track) + ": event " + hexbytes(b, 4) + " before the first measure header");
        } else {
            track.measures.back().events.push_back(decodeevent(b, at, track.number, where, problems));
        }
        // Dropped events are stepped over as well, which keeps the reading on 4-byte steps from
        // the track's offset.
        at += sngformat::eventsize;
    }
    // Counts the end record but not the padding; readpadding relies on it.
    track.written = at - track.offset;
    if (!track.hasend) {
        const bool fileend = !bounded || track.offset + track.space > file.size();
        problems.add(at, trackname(track) + ": no end record before offset " + hex(limit, 6) +
                             (fileend ? ", the end of the file" : ", where the address table ends the track"));
        // Without an end record there is no known place where padding begins, so neither it nor
        // the size is checked.
        return;
    }
    readpadding(file, track, at, problems);
    // With 20 bytes written and 48 given by the table, padded is 32 and the problem is placed at
    // the track's offset + 32.
    const std::size_t padded = track.written + sngformat::padding(track.written);
    if (bounded && padded != track.space) {
        // Where the track's bytes and the address table part, or the file's
        // end when it comes first.
        const std::size_t mismatch = std::min(track.offset + std::min(padded, track.space), file.size());
        problems.add(mismatch, trackname(track) + " takes " + std::to_string(padded) +
                                   " bytes with its padding, but the address table gives it " +
                                   std::to_string(track.space));
    }
}

} // namespace sngdump
