#include "sngdump/timeline.h"

#include <algorithm>
#include <deque>
#include <map>
#include <utility>

#include "reader.h"
#include "sngdump/describe.h"

namespace sngdump {

namespace {

std::string notename(const Event& e)
{
    return "note " + keyname(e.key) + " (" + std::to_string(e.key) + ") velocity " + std::to_string(e.velocity);
}

std::string measurename(const Track& track, std::size_t i)
{
    return trackname(track) + ", measure " + std::to_string(i);
}

void readbars(const SongSlot& song, Timeline& out)
{
    std::size_t count = 0;
    for (const Track& t : song.tracks)
        count = std::max(count, t.measures.size());
    out.bars.resize(count);
    std::uint64_t start = 0;
    for (std::size_t b = 0; b < count; ++b) {
        Bar& bar = out.bars[b];
        int from = songwidetrack;
        for (int t = 0; b >= song.tracks[from].measures.size() && t < songwidetrack; ++t)
            from = t;
        bar.metertrack = from;
        bar.metercode = song.tracks[from].measures[b].metercode;
        bar.start = start;
        bar.length = static_cast<std::uint32_t>(sngformat::measureunits(bar.metercode));
        start += bar.length;
    }
}

// The notes of one track, joined over bar lines.
class NoteJoiner {
public:
    NoteJoiner(const Track& track, Timeline& out) : track_(track), out_(out) {}

    void read()
    {
        // A track with all 256 storable measures may have been cut there:
        // what goes on past measure 255 can lie in measures the file does
        // not store (the end record counts them in 10 bits, so it cannot
        // say).
        const std::size_t count = track_.measures.size();
        cut_ = count == sngformat::storedmeasures;
        for (std::size_t i = 0; i < count; ++i) {
            for (const Event& e : track_.measures[i].events)
                if (e.kind == EventKind::note)
                    take(e, i);
            endbar(i);
        }
        endbar(count); // nothing comes after the last bar
    }

private:
    struct Open {
        std::size_t note;  // index in out_.notes, which is the order notes begin in
        const Event* last; // the event that goes on
    };
    // The notes of one key and velocity that go on: from the bar before
    // (waiting, the oldest first) and from this one (next).
    struct Slot {
        std::deque<Open> waiting;
        std::vector<Open> next;
        bool active = false;
    };

    void begin(const Event& e, std::size_t bar, std::uint64_t start)
    {
        Note n;
        n.track = track_.number;
        n.key = e.key;
        n.velocity = e.velocity;
        n.start = start;
        n.end = start;
        n.firstmeasure = bar;
        n.lastmeasure = bar;
        n.firstoffset = e.offset;
        out_.notes.push_back(n);
    }

    void goeson(std::size_t note, const Event& e)
    {
        Slot& s = slots_[e.key << 8 | e.velocity];
        s.next.push_back(Open{note, &e});
        if (!s.active) {
            s.active = true;
            active_.push_back(&s);
        }
    }

    void take(const Event& e, std::size_t bar)
    {
        const std::uint64_t barstart = out_.bars[bar].start;
        std::size_t index = out_.notes.size();
        if (!e.fromearlier()) {
            begin(e, bar, barstart + e.position);
        } else if (Slot& s = slots_[e.key << 8 | e.velocity]; !s.waiting.empty()) {
            index = s.waiting.front().note;
            s.waiting.pop_front();
            out_.notes[index].lastmeasure = bar;
        } else {
            const std::string before = bar == 0 ? "there is no measure before"
                                                : "no such note goes on from measure " + std::to_string(bar - 1);
            out_.problems.push_back(Problem{e.offset, measurename(track_, bar) + ": " + notename(e) +
                                                          " comes from an earlier measure, but " + before +
                                                          " (it begins with its measure)"});
            begin(e, bar, barstart);
        }
        Note& n = out_.notes[index];
        if (e.goeson()) {
            goeson(index, e);
            return;
        }
        n.end = std::max(n.start, (e.fromearlier() ? barstart : n.start) + e.length);
        n.endoffset = e.offset;
    }

    // After bar `bar`: the notes that went on from the bar before and were
    // not continued in it end with their last bar; those that go on from
    // this bar wait for the next one, in the order they began.
    void endbar(std::size_t bar)
    {
        std::vector<Slot*> still;
        for (Slot* s : active_) {
            for (const Open& o : s->waiting)
                held(o, bar - 1);
            s->waiting.clear();
            std::sort(s->next.begin(), s->next.end(), [](const Open& a, const Open& b) { return a.note < b.note; });
            s->waiting.assign(s->next.begin(), s->next.end());
            s->next.clear();
            s->active = !s->waiting.empty();
            if (s->active)
                still.push_back(s);
        }
        active_.swap(still);
    }

    void held(const Open& o, std::size_t lastbar)
    {
        Note& n = out_.notes[o.note];
        n.end = std::max(n.start, out_.bars[lastbar].start + out_.bars[lastbar].length);
        n.held = true;
        if (!o.last->fromearlier() || (cut_ && lastbar + 1 == sngformat::storedmeasures))
            return;
        const std::string after = lastbar + 1 < track_.measures.size()
                                      ? "measure " + std::to_string(lastbar + 1) + " does not continue it"
                                      : "the track has no measure after it";
        out_.problems.push_back(
            Problem{o.last->offset, measurename(track_, lastbar) + ": " + notename(*o.last) + " goes on, but " + after});
    }

    const Track& track_;
    Timeline& out_;
    bool cut_ = false;
    std::map<int, Slot> slots_; // by key and velocity
    std::vector<Slot*> active_; // those with notes that go on
};

void readevents(const SongSlot& song, Timeline& out)
{
    for (const Track& t : song.tracks)
        for (std::size_t i = 0; i < t.measures.size() && i < out.bars.size(); ++i)
            for (const Event& e : t.measures[i].events)
                if (e.kind != EventKind::note)
                    out.events.push_back(TimedEvent{t.number, i, out.bars[i].start + e.position, e});
    std::stable_sort(out.events.begin(), out.events.end(),
                     [](const TimedEvent& a, const TimedEvent& b) { return a.time < b.time; });
}

Timeline readsongtime(const SongSlot& song, bool events)
{
    Timeline out;
    readbars(song, out);
    for (const Track& t : song.tracks)
        if (t.number < songwidetrack) // a note on the song-wide track is a fault the checker reports
            NoteJoiner(t, out).read();
    if (events)
        readevents(song, out);
    std::stable_sort(out.problems.begin(), out.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.offset < b.offset; });
    return out;
}

} // namespace

Timeline songtimeline(const SongSlot& song)
{
    return readsongtime(song, true);
}

std::vector<Problem> songtimeproblems(const SongSlot& song)
{
    return readsongtime(song, false).problems;
}

Timeline readtimeline(const std::uint8_t* data, std::size_t size, int number)
{
    Song song = readsong(data, size);
    Timeline out = songtimeline(song.songs[static_cast<std::size_t>(std::clamp(number, 0, songcount - 1))]);
    out.problems = std::move(song.problems);
    return out;
}

} // namespace sngdump
