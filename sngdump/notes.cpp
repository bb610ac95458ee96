#include "sngdump/notes.h"

#include <algorithm>
#include <deque>
#include <map>

namespace sngdump {

int measurelength(std::uint8_t metercode)
{
    return sngformat::measureunits(metercode);
}

std::uint8_t metercodeat(const SongSlot& song, std::size_t i)
{
    const Track* longest = nullptr;
    for (const Track& t : song.tracks)
        if (i < t.measures.size() && (!longest || t.measures.size() > longest->measures.size()))
            longest = &t;
    return longest ? longest->measures[i].metercode : sngformat::commontime;
}

std::vector<std::uint64_t> measurestarts(const SongSlot& song)
{
    std::size_t count = 0;
    for (const Track& t : song.tracks)
        count = std::max(count, t.measures.size());
    std::vector<std::uint64_t> starts{0};
    for (std::size_t i = 0; i < count; ++i)
        starts.push_back(starts.back() + std::uint64_t(measurelength(metercodeat(song, i))));
    return starts;
}

std::vector<Note> notes(const SongSlot& song, const std::vector<std::uint64_t>& starts)
{
    std::vector<Note> out;
    for (const Track& track : song.tracks) {
        if (track.number >= songwidetrack)
            break; // a note there is a fault the checker reports
        std::map<int, std::deque<Note>> sounding; // by key, the oldest first
        const std::size_t count = std::min(track.measures.size(), starts.size() - 1);
        for (std::size_t i = 0; i < count; ++i) {
            for (const Event& e : track.measures[i].events) {
                if (e.kind != EventKind::note)
                    continue;
                std::deque<Note>& same = sounding[e.key];
                if (!e.fromearlier() || same.empty()) {
                    Note n;
                    n.track = track.number;
                    n.key = e.key;
                    n.velocity = e.velocity;
                    n.start = starts[i] + (e.fromearlier() ? 0 : e.position);
                    n.firstmeasure = i;
                    same.push_back(n);
                }
                // The note this event belongs to: a new one, or the oldest
                // still sounding.
                Note& n = e.fromearlier() ? same.front() : same.back();
                n.lastmeasure = i;
                if (e.goeson()) {
                    n.end = starts[i + 1];
                    continue;
                }
                n.end = std::max(n.start, starts[i] + (e.fromearlier() ? 0 : e.position) + e.length);
                out.push_back(n);
                if (e.fromearlier())
                    same.pop_front();
                else
                    same.pop_back();
            }
        }
        // Notes that go on past their last event end with its measure.
        std::vector<Note> open;
        for (auto& [key, same] : sounding)
            open.insert(open.end(), same.begin(), same.end());
        std::sort(open.begin(), open.end(), [](const Note& a, const Note& b) { return a.start < b.start; });
        out.insert(out.end(), open.begin(), open.end());
    }
    return out;
}

} // namespace sngdump
