#include "sng2mid/songevents.h"

#include <algorithm>
#include <deque>
#include <map>

namespace sng2mid {

namespace {

using sngdump::EventKind;

// Notes that go on past their bar, per key in the order they began.
class OpenNotes {
public:
    explicit OpenNotes(const BarTimeline& timeline, std::vector<Note>& notes) : timeline_(timeline), notes_(notes) {}

    void begin(int channel, int key, int velocity, std::uint32_t start, int bar)
    {
        open_[key].push_back(Open{notes_.size(), bar});
        notes_.push_back(Note{channel, key, velocity, start, 0});
    }

    // A continuation in `bar`: the oldest note of the key that went on from
    // the bar before, which stays open when it goes on again. Notes of the
    // key whose continuation is missing end where they were last stored.
    // Returns the note's index, or false when no note of the key is open.
    bool take(int key, int bar, bool goeson, std::size_t& index)
    {
        std::deque<Open>& q = open_[key];
        for (auto it = q.begin(); it != q.end();) {
            if (it->lastbar < bar - 1) {
                close(*it);
                it = q.erase(it);
            } else if (it->lastbar == bar - 1) {
                index = it->note;
                if (goeson)
                    it->lastbar = bar;
                else
                    q.erase(it);
                return true;
            } else {
                ++it;
            }
        }
        return false;
    }

    // Every note still open ends at the end of its last bar.
    void closeall()
    {
        for (auto& [key, q] : open_)
            for (const Open& o : q)
                close(o);
        open_.clear();
    }

private:
    struct Open {
        std::size_t note;
        int lastbar;
    };
    void close(const Open& o)
    {
        Note& n = notes_[o.note];
        n.end = std::max(n.start, timeline_.start(o.lastbar + 1));
    }

    const BarTimeline& timeline_;
    std::vector<Note>& notes_;
    std::map<int, std::deque<Open>> open_;
};

int midivelocity(int stored) { return stored == 0 ? 1 : stored; }

} // namespace

TrackEvents trackevents(const sngdump::Track& track, const BarTimeline& timeline)
{
    TrackEvents out;
    const int channel = track.number;
    OpenNotes open(timeline, out.notes);
    for (std::size_t i = 0; i < track.measures.size(); ++i) {
        const int bar = static_cast<int>(i);
        const std::uint32_t barstart = timeline.start(bar);
        for (const sngdump::Event& e : track.measures[i].events) {
            const std::uint32_t time = barstart + e.position;
            switch (e.kind) {
            case EventKind::note: {
                if (!e.fromearlier()) {
                    if (e.goeson())
                        open.begin(channel, e.key, midivelocity(e.velocity), time, bar);
                    else
                        out.notes.push_back(Note{channel, e.key, midivelocity(e.velocity), time, time + e.length});
                    break;
                }
                std::size_t index = 0;
                if (open.take(e.key, bar, e.goeson(), index)) {
                    if (!e.goeson()) // a start past the end of its bar can lie after the end
                        out.notes[index].end = std::max(out.notes[index].start, barstart + e.length);
                } else if (e.goeson()) { // a continuation without its start
                    open.begin(channel, e.key, midivelocity(e.velocity), barstart, bar);
                } else {
                    out.notes.push_back(Note{channel, e.key, midivelocity(e.velocity), barstart, barstart + e.length});
                }
                break;
            }
            case EventKind::program:
                // The drum kit (128) is the standard kit, program 0.
                out.events.push_back({ChannelEvent::Kind::program, time, e.program() <= 127 ? e.program() : 0, 0});
                break;
            case EventKind::control:
            case EventKind::tempo: // controller 107 off the song-wide track is a plain controller
                if (e.controller() <= 127 && e.value() <= 127)
                    out.events.push_back({ChannelEvent::Kind::control, time, e.controller(), e.value()});
                else
                    ++out.unconverted;
                break;
            case EventKind::pitchbend:
                out.events.push_back({ChannelEvent::Kind::pitchbend, time, e.bend() + 8192, 0});
                break;
            case EventKind::aftertouch:
                if (e.pressure() <= 127)
                    out.events.push_back({ChannelEvent::Kind::aftertouch, time, e.pressure(), 0});
                else
                    ++out.unconverted;
                break;
            case EventKind::polyaftertouch:
                if (e.polykey() <= 127 && e.pressure() <= 127)
                    out.events.push_back({ChannelEvent::Kind::polyaftertouch, time, e.polykey(), e.pressure()});
                else
                    ++out.unconverted;
                break;
            case EventKind::unknown:
                ++out.unconverted;
                break;
            }
        }
    }
    open.closeall();
    return out;
}

std::vector<TempoChange> tempochanges(const sngdump::Track& songwide, const BarTimeline& timeline)
{
    std::vector<TempoChange> out;
    for (std::size_t i = 0; i < songwide.measures.size(); ++i)
        for (const sngdump::Event& e : songwide.measures[i].events)
            if (e.kind == EventKind::tempo)
                out.push_back({timeline.start(static_cast<int>(i)) + e.position, e.bpm()});
    return out;
}

std::vector<Note> songnotes(const sngdump::SongSlot& song)
{
    const BarTimeline timeline(song);
    std::vector<Note> out;
    for (int t = 0; t < sngdump::trackcount - 1; ++t) {
        TrackEvents events = trackevents(song.tracks[static_cast<std::size_t>(t)], timeline);
        out.insert(out.end(), events.notes.begin(), events.notes.end());
    }
    return out;
}

} // namespace sng2mid
