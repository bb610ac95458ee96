// What the conversion counts while it converts, for the report (see
// report.h).
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace sngconv {

// How much longer, in microseconds, a song plays than its MIDI file because
// tempos below 40 bpm are played at 40 (`slow`; negative: shorter) and
// tempos above 240 bpm at 240 (`fast`).
struct TempoTime {
    std::int64_t slow = 0;
    std::int64_t fast = 0;
};

// Counted while the MIDI file is converted, each event once.
struct Counts {
    // Notes of the MIDI file, of every channel.
    std::uint64_t noteons = 0;  // note-on messages (velocity above 0)
    std::uint64_t noteoffs = 0; // note-off messages, note-ons of velocity 0 included
    std::uint64_t notesstored = 0;
    std::uint64_t noteslost = 0;         // starting past the last bar the song file stores
    std::uint64_t notesneverstopped = 0; // no note-off before the end of the file
    std::uint64_t strayoffs = 0;         // note-offs that stopped no sounding note, dropped

    // What the song file cannot hold.
    std::uint64_t sysex = 0;          // system exclusive messages
    std::uint64_t texts = 0;          // text, copyright, track names, lyrics, markers, cue points...
    std::uint64_t keysignatures = 0;
    std::uint64_t othermeta = 0;      // other meta events, end of track not counted
    std::uint64_t temposclamped = 0;  // tempos outside 40 to 240 bpm, stored as the nearer end
    std::uint64_t datavalues = 0;     // data values above 127, taken as 127
    std::uint64_t roundedmeasures = 0; // measures not a whole number of sixteenth notes long

    // The song's start tempo as the MIDI file gives it, when it lay outside
    // 40 to 240 bpm.
    std::optional<std::int32_t> starttempo;
    // How much longer, in microseconds, the song plays than the MIDI file
    // up to the last event of each block of 256 bars (see TempoClock), none
    // for a block without events.
    std::vector<std::optional<TempoTime>> tempotimebyblock;
    // The file is damaged: the song holds what was read before the damage.
    bool damaged = false;
    // Notes converted, by the block of 256 bars (a song of the song file)
    // their start lies in: which of them are stored depends on how many
    // songs the song may fill. The last block holds every note past the
    // songs a file has.
    std::vector<std::uint64_t> notesbyblock;
    // The bar of the latest note start, -1 without notes: a note far behind
    // a long pause lies past what any track holds.
    std::int64_t lastnotebar = -1;

    // A converted note that starts in bar `bar`.
    void note(std::int64_t bar);
};

} // namespace sngconv
