// The conversion report: what a song holds and what the conversion could
// not keep, measured by the conversion itself (tunepack --report).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sngconv/counts.h"

namespace sngconv {

// One song of the song file.
struct Report {
    std::string input;      // the MIDI file as given
    std::vector<int> slots; // the song file's songs it went into
    std::string name;       // as stored
    int tempo = 0;          // bpm as stored
    // The start tempo of the MIDI file when it lay outside 40 to 240 bpm and
    // was clamped to `tempo`.
    std::optional<std::int32_t> tempofrom;
    std::int64_t barsstored = 0;
    std::int64_t barsneeded = 0;
    bool grouped = false;   // short measures share bars
    bool continued = false; // continued in the following songs
    // A song longer than the songs it went into, not continued: the songs
    // after its own that --continue would continue it in (as far as the
    // song file has songs left for it), and the notes not stored that they
    // would hold.
    std::vector<int> continueslots;
    std::uint64_t continuenotes = 0;
    // Arguments after the song file, which the two-file form ignores.
    std::vector<std::string> ignored;
    // What the clamped tempos change in the playing time of the bars stored.
    TempoTime tempotime;
    Counts counts;
};

class SongImage;

// The report of `song`, converted from `input` into the songs `slots` of
// the song file: its first `slots.size()` blocks of 256 bars are stored.
// `songsleft` is the number of songs from its first one on that the song
// could fill with --continue.
Report songreport(const SongImage& song, const std::string& input, const std::vector<int>& slots,
                  int songsleft = 1);

// "songs 1 to 2", "song 1".
std::string songrange(int first, int last);

// The report as text, one "what: value" line each, for a person.
std::string reporttext(const Report& report);
// The report as one JSON object on one line.
std::string reportjson(const Report& report);
// Several songs (a set): a JSON array of their objects, one per line.
std::string reportjson(const std::vector<Report>& reports);

} // namespace sngconv
