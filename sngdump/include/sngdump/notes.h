// The notes of a song as they sound: each from its start to its end on the
// song's own time line, however many measures it spans.
#pragma once

#include "sngdump/song.h"

#include <cstdint>
#include <vector>

namespace sngdump {

// Units of the song's time line: 96 per beat, as positions in a measure.
using sngformat::unitsperbeat;

// The length in units of a measure with that meter code: numerator x 384 /
// denominator; 384 (4/4) for a code that names no denominator.
int measurelength(std::uint8_t metercode);

// The meter code of the song's measure i: that of the track with the most
// measures that has it; 4/4 when no track has it.
std::uint8_t metercodeat(const SongSlot& song, std::size_t i);

// Where the song's measures begin: measure i at starts[i], and the last
// entry is the song's end. Measure i is as long as metercodeat(song, i)
// says.
std::vector<std::uint64_t> measurestarts(const SongSlot& song);

struct Note {
    int track = 0; // 0..15
    std::uint8_t key = 0;
    std::uint8_t velocity = 0; // as stored, 0..126
    std::uint64_t start = 0;   // units from the song's start
    std::uint64_t end = 0;
    std::size_t firstmeasure = 0;
    std::size_t lastmeasure = 0;
};

// Every note of the song, the events of a note over bar lines joined into
// one: an event that comes from an earlier measure goes on with the oldest
// note of its key that is still sounding on its track (a note without one
// began at the start of its measure). A note that goes on past the last
// measure it has an event in ends at that measure's end. Only the channel
// tracks 0 to 15 hold notes (one on the song-wide track is a fault, and
// left out). In track order, then in the order the notes end.
std::vector<Note> notes(const SongSlot& song, const std::vector<std::uint64_t>& starts);

} // namespace sngdump
