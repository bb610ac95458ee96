/*
 * Turns a song's timeline into two plain lists: its notes sorted for output, and its measure
 * starts. The starts have one entry more than there are bars, the last being the song's end.
 */
#include "sngdump/notes.h"

#include <algorithm>
#include <tuple>

namespace sngdump {

std::vector<Note> notesbyend(const Timeline& timeline)
{
    std::vector<Note> out = timeline.notes;
    std::stable_sort(out.begin(), out.end(), [](const Note& a, const Note& b) {
        if (a.track != b.track)
            return a.track < b.track;
        // Within a track, held notes come last, ordered by start and key, and the others by
        // `endoffset`.
        if (a.held != b.held)
            return b.held;
        return a.held ? std::tie(a.start, a.key) < std::tie(b.start, b.key) : a.endoffset < b.endoffset;
    });
    return out;
}

std::vector<std::uint64_t> measurestarts(const SongSlot& song)
{
    const Timeline t = songtimeline(song);
    std::vector<std::uint64_t> starts;
    for (const Bar& b : t.bars)
        starts.push_back(b.start);
    starts.push_back(t.end());
    return starts;
}

std::vector<Note> notes(const SongSlot& song, const std::vector<std::uint64_t>&)
{
    return notesbyend(songtimeline(song));
}

} // namespace sngdump
