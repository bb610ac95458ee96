// The MIDI files the benchmarks read, generated.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

struct Song {
    std::string path;  // in a private temporary directory
    long events = 0;   // MIDI events in the file (every channel, meta and sysex event)
    std::uint64_t bytes = 0; // file size
};

// A format 1 song at 480 units per beat: a conductor track (name, tempo,
// 4/4), then 16 tracks, one per channel, with program, volume and pan at the
// start, melodies, chords and drums (channel 10) with running status,
// sustain pedal, expression and modulation changes and pitch bends, about
// `events` events in all (200,000 make 237 measures). With `held`, channel 1
// starts with a note that is stopped only at the very end of the song.
Song realisticsong(long events, bool held);

// The same 16 channels with notes only (no controllers or pitch bends), so
// that `events` events make a long song: 200,000 make about 710 measures,
// far more than a song of the song file stores (256).
Song longsong(long events);

// 65 tracks: the conductor track and four tracks per channel, which take
// turns beat by beat, as the parts of an orchestral score share a channel;
// `events` events in all (200,000 make 59 measures).
Song manytrackssong(long events);

// 20,000 events of notes on 16 channels under a conductor track with a
// tempo change and a time-signature change (2/4 to 7/8) on each of 1000
// beats, so that most measures are cut short by the next change.
Song tempochangesong();

// About 3 MB, mostly system exclusive: messages of 100 to 4000 bytes (many
// larger than the reader's 1024-byte window) between a few notes.
Song sysexsong();

} // namespace bench
