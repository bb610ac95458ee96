// One song of a song file on one time line: its bars, its whole notes and
// its other events in time order, and the problems met on the way. Every
// program that plays, draws or lists a song's time (sngdump's picture and
// note listing, sng2mid, notecompare) reads it through here.
//
//   sngdump::Timeline t = sngdump::songtimeline(song.songs[0]);
//   for (const sngdump::Bar& b : t.bars) ... b.start, b.metercode
//   for (const sngdump::Note& n : t.notes) ... n.track, n.key, n.start, n.end
//
// How a song is read, for damaged and hand-made files too:
// - Bars: the song has as many as its longest track. Bar b lasts as its
//   meter code says (n/d: 384 n / d units of 96 per beat; a code that names
//   no denominator: 4/4) and starts where bar b - 1 ends. Its meter is that
//   of the song-wide track 16 when that track has the bar, else that of the
//   first track (0 to 15) that has it: the song-wide track carries what
//   belongs to the whole song, as the tempo does, and a channel track that
//   stops early or starts late changes nothing. A track whose bar has
//   another meter is a problem (its events still lie on the song's bars).
// - Notes: a note event with its own start begins a note at its bar's start
//   plus its position. When it goes on (length 510), the event that comes
//   from an earlier measure (start 510) with the same key and velocity in
//   the track's next bar joins it, the oldest such note first; the
//   continuation's length is then the note's end in that bar. A note whose
//   continuation is missing ends with the last bar it is stored in: a note
//   that begins and goes on with nothing after it is how a song file holds a
//   note never stopped, but a continuation that goes on with nothing to go
//   on in (no continuation in the next bar, or no next bar) is a problem,
//   but in the last of a track's 256 storable measures (the track may have
//   been cut there). A continuation with nothing to
//   join is a problem too, and a note of its own from its bar's start. A
//   note never ends before its start. Only tracks 0 to 15 hold notes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sngdump/song.h"
#include "sngformat/meter.h"

namespace sngdump {

// Units of the song's time line: 96 per beat, as positions in a measure.
using sngformat::unitsperbeat;

struct Bar {
    std::uint64_t start = 0; // units from the song's start
    std::uint32_t length = 0;
    std::uint8_t metercode = sngformat::commontime;
    int metertrack = songwidetrack; // the track whose meter counts
};

struct Note {
    int track = 0; // 0..15
    std::uint8_t key = 0;
    std::uint8_t velocity = 0; // as stored, 0..126
    std::uint64_t start = 0;   // units from the song's start
    std::uint64_t end = 0;
    std::size_t firstmeasure = 0;
    std::size_t lastmeasure = 0;
    std::size_t firstoffset = 0; // file offset of its first event
    // File offset of the event that ends it; none for a note that went on
    // with nothing after it (`held`), which ends with its last bar.
    std::size_t endoffset = 0;
    bool held = false;
};

// Any other event of a track, at its time.
struct TimedEvent {
    int track = 0; // 0..16
    std::size_t bar = 0;
    std::uint64_t time = 0;
    Event event;
};

struct Timeline {
    std::vector<Bar> bars;
    std::vector<Note> notes;        // track by track, each in the order of its first events
    std::vector<TimedEvent> events; // in time order; at one time by track, then as stored
    std::vector<Problem> problems;  // in file order

    // The end of the last bar.
    std::uint64_t end() const { return bars.empty() ? 0 : bars.back().start + bars.back().length; }
};

// The time line of one song of a decoded file; its problems are those of
// the time line alone (readsong() adds them to the file's).
Timeline songtimeline(const SongSlot& song);

// Song `number` (0..9) of a song file: the file decoded and the song's time
// line, with every problem of the file (its time lines' included). Never
// fails, whatever the bytes.
Timeline readtimeline(const std::uint8_t* data, std::size_t size, int number);

} // namespace sngdump
