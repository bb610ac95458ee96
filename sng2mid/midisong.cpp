#include "sng2mid/midisong.h"

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sng2mid/songevents.h"
#include "sng2mid/timeline.h"
#include "sngformat/record.h"

namespace sng2mid {

namespace {

constexpr int midiformat = 1;
using sngformat::pancontroller;
using sngformat::volumecontroller;
constexpr int maxsongpan = sngformat::maxpan;
constexpr std::uint32_t microsecondsperminute = 60000000;
constexpr int clockspernote = 96; // MIDI clocks in a whole note (24 a quarter)
constexpr int notated32 = 8;      // 32nd notes in a quarter note

// One event of a track waiting to be written. At one time note-offs come
// first, then everything else, then note-ons, and last the offs of notes of
// no length (after their own ons); else the events keep the song's order.
struct Pending {
    enum Order { off = 0, other = 1, on = 2, lateoff = 3 };
    std::uint32_t time;
    Order order;
    std::function<void(smfkit::MidiWriter&, std::uint32_t)> write;
    int key = -1;          // a note-on's key
    std::uint32_t end = 0; // and its note's end
};

// Note-ons of one key at one time (events[from, to)) in the order of their
// notes' ends, the longest first, in the places they hold: a reader that
// ends the last of several notes begun together first (as tunepack does)
// gets each of them back whole.
void longestfirst(std::vector<Pending>& events, std::size_t from, std::size_t to)
{
    std::map<int, std::vector<std::size_t>> bykey;
    for (std::size_t i = from; i < to; ++i)
        bykey[events[i].key].push_back(i);
    for (auto& [key, places] : bykey) {
        if (places.size() < 2)
            continue;
        std::vector<Pending> ons;
        for (std::size_t i : places)
            ons.push_back(events[i]);
        std::stable_sort(ons.begin(), ons.end(), [](const Pending& a, const Pending& b) { return a.end > b.end; });
        for (std::size_t k = 0; k < places.size(); ++k)
            events[places[k]] = ons[k];
    }
}

void writeall(smfkit::MidiWriter& w, std::vector<Pending>& events)
{
    std::stable_sort(events.begin(), events.end(), [](const Pending& a, const Pending& b) {
        return a.time != b.time ? a.time < b.time : a.order < b.order;
    });
    for (std::size_t i = 0; i < events.size();) {
        std::size_t j = i + 1;
        while (j < events.size() && events[j].time == events[i].time && events[j].order == events[i].order)
            ++j;
        if (events[i].order == Pending::on && j - i > 1)
            longestfirst(events, i, j);
        i = j;
    }
    for (const Pending& p : events)
        p.write(w, p.time);
}

// Returns the events of the song-wide track that are not tempo changes:
// nothing else belongs there, and they are left out.
int writeconductor(smfkit::MidiWriter& w, const sngdump::SongSlot& song, const sngdump::Timeline& line)
{
    w.starttrack();
    if (!song.settings.name.empty())
        w.trackname(0, song.settings.name);
    w.tempo(0, microsecondsperminute / static_cast<std::uint32_t>(song.settings.tempo()));
    std::vector<Pending> events;
    const BarTimeline timeline(line);
    for (const TempoChange& t : tempochanges(line)) {
        const std::uint32_t us = microsecondsperminute / static_cast<std::uint32_t>(t.bpm);
        events.push_back({t.time, Pending::other, [us](smfkit::MidiWriter& w, std::uint32_t at) { w.tempo(at, us); }});
    }
    for (int b = 0; b < timeline.count(); ++b) {
        const Meter m = meterof(timeline.metercode(b));
        if (b > 0 && m == meterof(timeline.metercode(b - 1)))
            continue;
        events.push_back({timeline.start(b), Pending::other, [m](smfkit::MidiWriter& w, std::uint32_t at) {
                              w.timesignature(at, m.numerator, m.denominator, clockspernote / m.denominator, notated32);
                          }});
    }
    writeall(w, events);
    w.endtrack(timeline.end());
    int others = 0;
    for (const sngdump::Measure& m : song.tracks[sngdump::trackcount - 1].measures)
        for (const sngdump::Event& e : m.events)
            others += e.kind == sngdump::EventKind::tempo ? 0 : 1;
    return others;
}

int writechannel(smfkit::MidiWriter& w, const sngdump::SongSlot& song, int t, const sngdump::Timeline& timeline)
{
    const TrackEvents te = trackevents(timeline, t);
    if (te.notes.empty() && te.events.empty())
        return te.unconverted;
    const int ch = t;
    const sngdump::ChannelSetting& setting = song.settings.channels[static_cast<std::size_t>(t)];
    w.starttrack();
    w.trackname(0, "channel " + std::to_string(ch + 1));
    w.program(0, ch, setting.program <= 127 ? setting.program : 0);
    w.control(0, ch, volumecontroller, std::min<int>(setting.volume, 127));
    w.control(0, ch, pancontroller, midipan(setting.pan));

    std::vector<Pending> events;
    for (const Note& n : te.notes) {
        const int key = n.key, velocity = n.velocity;
        events.push_back({n.start, Pending::on,
                          [ch, key, velocity](smfkit::MidiWriter& w, std::uint32_t at) { w.noteon(at, ch, key, velocity); },
                          key, n.end});
        events.push_back({n.end, n.end == n.start ? Pending::lateoff : Pending::off,
                          [ch, key](smfkit::MidiWriter& w, std::uint32_t at) { w.noteoff(at, ch, key); }});
    }
    for (const ChannelEvent& e : te.events) {
        const int a = e.data1, b = e.data2;
        std::function<void(smfkit::MidiWriter&, std::uint32_t)> write;
        switch (e.kind) {
        case ChannelEvent::Kind::program:
            write = [ch, a](smfkit::MidiWriter& w, std::uint32_t at) { w.program(at, ch, a); };
            break;
        case ChannelEvent::Kind::control:
            write = [ch, a, b](smfkit::MidiWriter& w, std::uint32_t at) { w.control(at, ch, a, b); };
            break;
        case ChannelEvent::Kind::pitchbend:
            write = [ch, a](smfkit::MidiWriter& w, std::uint32_t at) { w.pitchbend(at, ch, a); };
            break;
        case ChannelEvent::Kind::aftertouch:
            write = [ch, a](smfkit::MidiWriter& w, std::uint32_t at) { w.aftertouch(at, ch, a); };
            break;
        case ChannelEvent::Kind::polyaftertouch:
            write = [ch, a, b](smfkit::MidiWriter& w, std::uint32_t at) { w.polyaftertouch(at, ch, a, b); };
            break;
        }
        events.push_back({e.time, Pending::other, write});
    }
    writeall(w, events);
    w.endtrack(static_cast<std::uint32_t>(timeline.end()));
    return te.unconverted;
}

} // namespace

int midipan(int songpan)
{
    if (songpan >= maxsongpan)
        return 127;
    return (songpan * 127 + maxsongpan / 2) / maxsongpan;
}

int writesong(smfkit::MidiWriter& w, const sngdump::SongSlot& song)
{
    const sngdump::Timeline timeline = sngdump::songtimeline(song);
    w.setrunningstatus(true);
    w.header(midiformat, unitsperbeat);
    int unconverted = writeconductor(w, song, timeline);
    for (int t = 0; t < sngdump::trackcount - 1; ++t)
        unconverted += writechannel(w, song, t, timeline);
    return unconverted;
}

} // namespace sng2mid
