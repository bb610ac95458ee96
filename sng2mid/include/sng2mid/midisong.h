// One song of a song file as a Standard MIDI File: format 1, 96 units per
// beat.
//
//   track 1     the song's name, the tempo of its record at 0 and every
//               tempo change of the song-wide track, a time signature at
//               every bar whose meter differs from the bar before
//   track 2...  one per i3 track 0..15 that holds events, on its MIDI
//               channel and named after it ("channel 1"): the channel's
//               program (on channel 10 the drum kit, program 0), volume and
//               pan (0..30 back to 0..127) from the song's record at 0, then
//               every event at its time on the song's timeline
//
// Every track ends at the end of the song's last bar.
#pragma once

#include "smfkit/midiwriter.h"
#include "sngdump/song.h"

namespace sng2mid {

// A pan of a song record (0..30, 15 the centre) as a MIDI pan (0..127, 64
// the centre): the value that the converter stores as that pan again.
int midipan(int songpan);

// Writes the song through `writer`, which has written nothing yet. Returns
// the number of events that no MIDI event can carry (they are left out).
int writesong(smfkit::MidiWriter& writer, const sngdump::SongSlot& song);

} // namespace sng2mid
