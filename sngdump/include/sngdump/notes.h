// The notes of a song as the picture draws them, from the song's time line
// (see timeline.h).
#pragma once

#include "sngdump/song.h"
#include "sngdump/timeline.h"

#include <cstdint>
#include <vector>

namespace sngdump {

// The time line's notes in track order, then in the order their last
// events lie in the file; the notes that end with their last bar (with no
// event to end them) last, by start.
std::vector<Note> notesbyend(const Timeline& timeline);

// Where the song's measures begin: measure i at starts[i], and the last
// entry is the song's end (the time line's bars).
std::vector<std::uint64_t> measurestarts(const SongSlot& song);

// notesbyend() of the song's time line; `starts` are measurestarts(song).
std::vector<Note> notes(const SongSlot& song, const std::vector<std::uint64_t>& starts);

} // namespace sngdump
