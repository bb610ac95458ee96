// Where a song ends, found before anything of it is converted.
//
// Whether the short measures of a long song are grouped into bars depends
// on the bar the song ends in, and every event's place depends on that. So
// the file is read once, quietly, for the end alone, before the reading that
// converts.
#pragma once

#include <cstdint>

#include "smfkit/fileimage.h"

namespace sngconv {

// The latest time of the song's notes (their stops, or their starts when
// they are never stopped), controllers (bank select too), programs, pitch
// bends, pressures and tempo changes. Texts, system exclusive and other meta
// events, and note-offs that stop no note, do not count.
struct SongEnd {
    bool found = false; // no such event: the song has no end
    std::uint32_t time = 0;

    void at(std::uint32_t t)
    {
        if (!found || t > time)
            time = t;
        found = true;
    }
};

// Reads `image` merged in time order, as the conversion will, and says
// nothing. A file damaged part-way ends where the damage is, as its
// conversion does.
SongEnd findsongend(const smfkit::FileImage& image);

// Where the song's end lies, found by walking the bytes of each track on its
// own, much faster than the reading: the end is at or before `latest` (the
// latest event that may count) and, when `hasearliest`, at or after
// `earliest` (the latest that counts whatever the order of the tracks: a
// note-off counts only when it stops a note). Only when `sure`: a file with
// anything the walk does not vouch for (damage, an unusual event, system
// exclusive, a pause the reading would take for damage) is not.
struct SongEndBounds {
    bool sure = false;
    bool any = false; // an event that may count
    std::uint32_t latest = 0;
    bool hasearliest = false;
    std::uint32_t earliest = 0;
};
SongEndBounds findsongendbounds(const smfkit::FileImage& image);

} // namespace sngconv
