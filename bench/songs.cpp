#include "songs.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <vector>

#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"

namespace bench {

namespace {

using testsupport::Bytes;
using testsupport::Smf;
using testsupport::Track;

constexpr std::uint32_t upb = 480;

const testsupport::TempDir& songdir()
{
    static const testsupport::TempDir dir;
    return dir;
}

// One track's channel events, scheduled by time and then written with
// running status wherever the status repeats, as sequencers write them.
class Schedule {
public:
    void add(std::uint32_t time, int status, int data1, int data2 = -1)
    {
        events_.push_back({time, order_++, std::uint8_t(status), std::uint8_t(data1), data2});
    }
    // A note; its end is a note-on with velocity 0, so that it shares the
    // running status of the notes around it.
    void note(std::uint32_t time, std::uint32_t length, int channel, int key, int velocity)
    {
        add(time, 0x90 | channel, key, velocity);
        offs_.push_back({time + length, order_++, std::uint8_t(0x90 | channel), std::uint8_t(key), 0});
    }
    long size() const { return long(events_.size() + offs_.size()); }
    std::uint32_t end() const
    {
        std::uint32_t t = 0;
        for (const Event& e : events_)
            t = std::max(t, e.time);
        for (const Event& e : offs_)
            t = std::max(t, e.time);
        return t;
    }
    void writeto(Track& track, std::uint32_t& now)
    {
        std::vector<Event> all = events_;
        all.insert(all.end(), offs_.begin(), offs_.end());
        // At one time the ends of notes come first, so that a key struck
        // again is not stopped at once.
        std::sort(all.begin(), all.end(), [](const Event& a, const Event& b) {
            const bool aoff = a.data2 == 0 && (a.status & 0xF0) == 0x90;
            const bool boff = b.data2 == 0 && (b.status & 0xF0) == 0x90;
            if (a.time != b.time)
                return a.time < b.time;
            if (aoff != boff)
                return aoff;
            return a.order < b.order;
        });
        int running = -1;
        for (const Event& e : all) {
            const std::uint32_t delta = e.time - now;
            now = e.time;
            if (e.status == running) {
                if (e.data2 < 0)
                    track.running(delta, {e.data1});
                else
                    track.running(delta, {e.data1, e.data2});
            } else if (e.data2 < 0) {
                track.event(delta, {e.status, e.data1});
            } else {
                track.event(delta, {e.status, e.data1, e.data2});
            }
            running = e.status;
        }
    }

private:
    struct Event {
        std::uint32_t time;
        long order;
        std::uint8_t status, data1;
        int data2; // -1: a message with one data byte
    };
    std::vector<Event> events_;
    std::vector<Event> offs_;
    long order_ = 0;
};

// One beat of channel `channel` at `beat`, in the part the channel plays.
// `dense` adds the controllers and pitch bends that make a realistic file
// large (expression swells, vibrato, modulation, pedalling).
void playbeat(Schedule& s, std::mt19937& random, int channel, std::uint32_t beat, bool dense)
{
    const std::uint32_t t = beat * upb;
    const int scale[] = {0, 2, 4, 5, 7, 9, 11};
    auto pitch = [&](int base) { return base + scale[random() % 7] + 12 * int(random() % 2); };
    if (channel == 9) { // drums: kick, snare, hi-hat in sixteenths
        for (int i = 0; i < 4; ++i)
            s.note(t + i * upb / 4, upb / 8, 9, i == 0 ? 36 : i == 2 ? 38 : 42, 80 + int(random() % 40));
        if (dense && beat % 4 == 0)
            s.note(t, upb, 9, 49, 100); // crash cymbal
        return;
    }
    if (channel == 0) { // piano: a chord each beat, the pedal each measure
        const int root = pitch(48);
        for (int k : {0, 4, 7})
            s.note(t, upb / 2, 0, root + k, 70 + int(random() % 30));
        if (dense && beat % 4 == 0) {
            s.add(t, 0xB0, 64, 127);
            s.add(t + 4 * upb - 10, 0xB0, 64, 0);
        }
        return;
    }
    // Melodies and bass: two notes a beat, now and then one over the next beat.
    const int base = channel == 1 ? 36 : 48 + 2 * (channel % 12);
    s.note(t, random() % 5 == 0 ? upb * 3 / 2 : upb / 2, channel, pitch(base), 60 + int(random() % 60));
    s.note(t + upb / 2, upb / 2 - 20, channel, pitch(base), 60 + int(random() % 60));
    if (!dense)
        return;
    for (int i = 0; i < 4; ++i)
        s.add(t + i * upb / 4 + 5, 0xB0 | channel, 11, 70 + int(random() % 50));
    for (int i = 0; i < 4; ++i) {
        const int bend = 8192 + int(random() % 1024) - 512;
        s.add(t + i * upb / 4 + 60, 0xE0 | channel, bend & 0x7F, bend >> 7);
    }
    for (int i = 0; i < 2; ++i)
        s.add(t + i * upb / 2 + 100, 0xB0 | channel, 1, int(random() % 64));
}

struct Plan {
    long events = 0;           // channel events to generate, about
    bool dense = true;         // controllers and pitch bends besides the notes
    bool held = false;         // a note on channel 1 from the start to the end
    int conductorchanges = 0;  // tempo and time-signature changes, one pair a beat
    int sysexmessages = 0;     // system exclusive messages spread over the song
    int trackgroups = 1;       // tracks per channel, taking turns beat by beat
    std::string name = "song";
};

Song makesong(const Plan& plan)
{
    std::mt19937 random(20240611);
    const int groups = std::max(1, plan.trackgroups);
    std::vector<Schedule> parts(std::size_t(16 * groups));
    // Every channel plays beat after beat until the song has its events;
    // with several tracks to a channel, its tracks take turns.
    std::uint32_t beats = 0;
    for (long made = 0; made < plan.events; ++beats) {
        made = 0;
        for (int c = 0; c < 16; ++c)
            playbeat(parts[std::size_t(16 * int(beats % std::uint32_t(groups)) + c)], random, c, beats, plan.dense);
        for (const Schedule& s : parts)
            made += s.size();
    }
    std::uint32_t end = std::max<std::uint32_t>(beats * upb, std::uint32_t(plan.conductorchanges) * upb);
    for (const Schedule& s : parts)
        end = std::max(end, s.end());

    Song song;
    Track conductor = Track().trackname(0, plan.name).tempo(0, 500000).timesig(0, 4, 2);
    song.events += 3;
    std::uint32_t now = 0;
    for (int i = 0; i < plan.conductorchanges; ++i) {
        const std::uint32_t t = std::uint32_t(i + 1) * upb;
        conductor.tempo(t - now, 400000 + std::uint32_t(random() % 400000)).timesig(0, 2 + int(random() % 6), 2 + int(random() % 2));
        now = t;
        song.events += 2;
    }
    conductor.end(end - now);
    song.events += 1;
    Smf smf(1, int(upb));
    smf.track(conductor);

    for (int k = 0; k < 16 * groups; ++k) {
        const int c = k % 16;
        Track t;
        t.trackname(0, "part " + std::to_string(k + 1));
        song.events += 1;
        if (k < 16) {
            t.program(0, c, c * 8).control(0, c, 7, 100).control(0, c, 10, 64);
            song.events += 3;
        }
        if (plan.held && k == 0) {
            t.noteon(0, 0, 30, 100);
            song.events += 1;
        }
        now = 0;
        parts[std::size_t(k)].writeto(t, now);
        song.events += parts[std::size_t(k)].size();
        if (plan.held && k == 0) {
            t.noteon(end - now, 0, 30, 0);
            now = end;
            song.events += 1;
        }
        t.end(end > now ? end - now : 0);
        song.events += 1;
        smf.track(t);
    }
    if (plan.sysexmessages > 0) {
        // Dumps of 100 to 4000 bytes, evenly over the song, in a track of their own.
        Track dumps;
        const std::uint32_t step = end / std::uint32_t(plan.sysexmessages + 1);
        for (int i = 0; i < plan.sysexmessages; ++i) {
            Bytes dump(100 + random() % 3900, 0);
            dump[0] = 0x43;
            for (std::size_t k = 1; k + 1 < dump.size(); ++k)
                dump[k] = std::uint8_t(random() % 128);
            dump.back() = 0xF7;
            dumps.sysex(step, dump);
        }
        smf.track(dumps.end());
        song.events += plan.sysexmessages + 1;
    }
    const Bytes bytes = smf.bytes();
    song.bytes = bytes.size();
    song.path = songdir().write(plan.name + ".mid", bytes);
    return song;
}

} // namespace

Song realisticsong(long events, bool held)
{
    Plan p;
    p.events = events;
    p.held = held;
    p.name = "realistic" + std::to_string(events) + (held ? "held" : "");
    return makesong(p);
}

Song longsong(long events)
{
    Plan p;
    p.events = events;
    p.dense = false;
    p.name = "long" + std::to_string(events);
    return makesong(p);
}

Song manytrackssong(long events)
{
    Plan p;
    p.events = events;
    p.trackgroups = 4;
    p.name = "tracks65x" + std::to_string(events);
    return makesong(p);
}

Song tempochangesong()
{
    Plan p;
    p.events = 20000;
    p.dense = false;
    p.conductorchanges = 1000;
    p.name = "tempochanges";
    return makesong(p);
}

Song sysexsong()
{
    Plan p;
    p.events = 2000;
    p.dense = false;
    p.sysexmessages = 1450;
    p.name = "sysex";
    return makesong(p);
}

} // namespace bench
