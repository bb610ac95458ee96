// Loading a MIDI file into the song image.
//
// loadsong() checks the file and reads it into memory once; every reading
// after that looks at those bytes, so a file that changes during the run
// cannot change the song. Then, with the progress line "load midi channel
// 16  \r" first:
//
//  1. the tempo map of the first track chunk lays out the song's bars; when
//     the song's end matters for them (measures that may be grouped, or that
//     are rounded to whole sixteenth notes), a quiet reading finds it first
//     (warning once when measures of the song had to be rounded);
//  2. one merged reading converts every event on the track of its channel,
//     the events without a channel on the song-wide track and the song's
//     settings;
//  3. the channels in use are marked, each with its progress line "load midi
//     channel N  \r" (0 to 15, in channel order), and the channel tracks move
//     to the swap file (their bars that are done have gone there during the
//     reading already);
//  4. a song the file does not name is named after the file (see
//     namesongafterfile).
//
// The lines and messages are those of the original reading of the file once
// for the song-wide events and once per channel in use.
#pragma once

#include "messages/messages.h"
#include "smfkit/fileimage.h"
#include "sngconv/songimage.h"

namespace sngconv {

// Loads `midfile` into `song`. Returns true when there is a song to write:
// false when the file is refused (the reason has been reported); a damaged
// file gives what was read before the damage, with its error.
bool loadsong(SongImage& song, const char* midfile, messages::Messages& messages);

// Step 1 on its own: lays out the bars of the song in `image` (units per
// beat known to be positive) into song.bars_.
void planbars(SongImage& song, const smfkit::FileImage& image, const char* midfile, messages::Messages& messages);

} // namespace sngconv
