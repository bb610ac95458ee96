// Writes examples/example.mid: the first eight bars of Beethoven's "Ode to
// Joy" (public domain) in C major, 4/4 at 120 beats per minute, with a bass
// line and drums on channel 10, as a format-1 MIDI file with 480 units per
// beat.
//
//   makeexample example.mid

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/fileio.h"
#include "platform/program.h"
#include "testsupport/smfbuilder.h"

namespace {

using testsupport::Bytes;
using testsupport::Track;

constexpr int beat = 480;
constexpr int bar = 4 * beat;
constexpr int bars = 8;

// The events of one track at absolute times, written out in time order.
class Timeline {
public:
    void note(int time, int channel, int key, int velocity, int length)
    {
        add(time, 1, {std::uint8_t(0x90 | channel), std::uint8_t(key), std::uint8_t(velocity)});
        add(time + length, 0, {std::uint8_t(0x80 | channel), std::uint8_t(key), 0});
    }
    // Notes played one after the other from `start`; each is (key, length in
    // eighths) and sounds a little shorter than its length so that repeated
    // keys are heard separately.
    void line(int start, int channel, int velocity, const std::vector<std::pair<int, int>>& notes)
    {
        int time = start;
        for (const auto& n : notes) {
            int length = n.second * beat / 2;
            note(time, channel, n.first, velocity, length - beat / 8);
            time += length;
        }
    }
    void appendto(Track& track, int end)
    {
        // Note-offs before note-ons at the same time.
        std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) {
            return a.time != b.time ? a.time < b.time : a.order < b.order;
        });
        int now = 0;
        for (const Event& e : events_) {
            track.event(static_cast<std::uint32_t>(e.time - now), e.bytes);
            now = e.time;
        }
        track.end(static_cast<std::uint32_t>(end - now));
    }

private:
    struct Event {
        int time;
        int order;
        Bytes bytes;
    };
    void add(int time, int order, Bytes bytes) { events_.push_back({time, order, bytes}); }
    std::vector<Event> events_;
};

enum Key { G2 = 43, C3 = 48, D3 = 50, E3 = 52, G3 = 55, C4 = 60, D4 = 62, E4 = 64, F4 = 65, G4 = 67 };

Track conductor()
{
    Track t;
    t.trackname(0, "Ode to Joy");
    t.text(0, 2, "L. van Beethoven, public domain; arranged for the tunepack example");
    t.timesig(0, 4, 2);
    t.keysig(0, 0, 0);
    t.tempo(0, 500000); // 120 beats per minute
    t.end(bars * bar);
    return t;
}

Track melody()
{
    Track t;
    t.trackname(0, "Melody").program(0, 0, 73).control(0, 0, 7, 100).control(0, 0, 10, 64);
    Timeline tl;
    const std::vector<std::pair<int, int>> first = {{E4, 2}, {E4, 2}, {F4, 2}, {G4, 2}, {G4, 2}, {F4, 2}, {E4, 2}, {D4, 2},
                                                    {C4, 2}, {C4, 2}, {D4, 2}, {E4, 2}};
    tl.line(0, 0, 96, first);
    tl.line(3 * bar, 0, 96, {{E4, 3}, {D4, 1}, {D4, 4}});
    tl.line(4 * bar, 0, 96, first);
    tl.line(7 * bar, 0, 96, {{D4, 3}, {C4, 1}, {C4, 4}});
    tl.appendto(t, bars * bar);
    return t;
}

Track bass()
{
    Track t;
    t.trackname(0, "Bass").program(0, 1, 33).control(0, 1, 7, 96).control(0, 1, 10, 54);
    Timeline tl;
    // Root and fifth in half notes: C, G, C, G, then again with a closing C.
    const int chords[bars][2] = {{C3, G3}, {G2, D3}, {C3, G3}, {G2, D3}, {C3, G3}, {G2, D3}, {C3, E3}, {G2, C3}};
    for (int b = 0; b < bars; ++b)
        tl.line(b * bar, 1, 88, {{chords[b][0], 4}, {chords[b][1], 4}});
    tl.appendto(t, bars * bar);
    return t;
}

Track drums()
{
    Track t;
    t.trackname(0, "Drums").program(0, 9, 0).control(0, 9, 7, 100);
    Timeline tl;
    const int kick = 36, snare = 38, hihat = 42, crash = 49;
    for (int b = 0; b < bars; ++b) {
        int start = b * bar;
        for (int e = 0; e < 8; ++e)
            tl.note(start + e * beat / 2, 9, hihat, e % 2 ? 64 : 80, beat / 4);
        tl.note(start, 9, b == 0 ? crash : kick, 110, beat / 4);
        tl.note(start + beat, 9, snare, 100, beat / 4);
        tl.note(start + 2 * beat, 9, b == bars - 1 ? crash : kick, 110, beat / 4);
        if (b != bars - 1)
            tl.note(start + 3 * beat, 9, snare, 100, beat / 4);
    }
    tl.appendto(t, bars * bar);
    return t;
}

// The argument is UTF-8 on every system (see platform/program.h).
int makeexample(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeexample file.mid\n");
        return 2;
    }
    Bytes midi = testsupport::Smf(1, beat).track(conductor()).track(melody()).track(bass()).track(drums()).bytes();
    platform::FilePtr f = platform::openfile(argv[1], "wb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    bool ok = std::fwrite(midi.data(), 1, midi.size(), f.get()) == midi.size();
    ok = std::fclose(f.release()) == 0 && ok;
    if (!ok)
        std::perror(argv[1]);
    return ok ? 0 : 1;
}

} // namespace

PLATFORM_PROGRAM_MAIN(makeexample)
