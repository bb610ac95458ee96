// The notes of a MIDI file or of a song of a song file, on one scale (96
// units per beat), and how many of two files' notes agree. notecompare and
// the round-trip tests use them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "sng2mid/songevents.h"

namespace sng2mid {

// The notes of `file`: for a song file (it begins "KORG9") those of song
// `song`, else those of the MIDI file, whose times are scaled from its
// division to 96 units per beat (truncated). A MIDI note is a note-on and
// a later note-off of its channel and key: each note-off ends the earliest
// open note, of several begun together the last (as tunepack pairs them); a
// note never stopped ends at the file's last event. Returns false with the reason when the file cannot be
// read at all; a damaged MIDI file gives the notes read before the damage.
bool readnotes(const char* file, int song, std::vector<Note>& notes, std::string& reason);

struct NoteComparison {
    std::size_t a = 0, b = 0;   // notes in each
    std::size_t identical = 0;  // channel, key, start, end and velocity
    std::size_t sametimes = 0;  // channel, key, start and end
    std::size_t samestart = 0;  // channel, key and start
    std::size_t ons = 0;        // note-ons alike: channel, key, start and velocity
    std::size_t offs = 0;       // note-offs alike: channel, key and end
    // Both hold the same note-ons and note-offs: the same notes but for how
    // notes of one key that overlap pair up, which a MIDI file leaves open.
    bool samestartsandends() const { return a == b && ons == a && offs == a; }
};

// Counts the notes of `a` that have a partner in `b`, each note of `b`
// partnering at most one.
NoteComparison comparenotes(const std::vector<Note>& a, const std::vector<Note>& b);

// The notes of `a` without an identical partner in `b`, in a's order.
std::vector<Note> unmatched(const std::vector<Note>& a, const std::vector<Note>& b);

// "channel 1 key 60 velocity 100 from 96 to 192"
std::string describe(const Note& n);

// "A 120 notes, B 118 notes: 118 identical, 118 at the same times, 118 at the
// same start; 118 note-ons and 118 note-offs alike"
std::string describe(const NoteComparison& c);

} // namespace sng2mid
