// Song files that tunepack does not write, each with the notes that every
// reader of a song's time line (sngdump's note listing and picture,
// sng2mid, notecompare) must find in it, and the problems it has. Notes as
// "track key velocity start end", times at 96 units per beat.
#pragma once

#include <string>
#include <vector>

#include "songbuilder.h"

namespace songtest {

// A test can build the bytes from file, run its reader on them and compare the result with both
// lists. An empty problems list means that the file must be read without any problem, however odd
// its notes are.
struct DamagedSong {
    const char* what;
    SongFile file;
    std::vector<std::string> notes;    // in the order of their first events
    std::vector<std::string> problems; // a piece of each problem's message, in file order
};

// Builds the list anew on each call, so a caller may change its copy. The cases cover two
// questions: which track's meter sets the length of a bar, and how a note held over bar lines is
// put together from its pieces.
inline std::vector<DamagedSong> damagedsongs()
{
    // A 3/4 song as tunepack writes it, a note at the start of each bar.
    auto threefour = [](int songwidemeter2) {
        // The parameter is the meter code that the song-wide track, track 16, gets in bar 2 only.
        // Track 0 keeps 0x12 (3/4) in all four bars, so with 0x13 the two tracks disagree there.
        Track t0, t16;
        for (int b = 0; b < 4; ++b) {
            t0.measures.push_back(measure({note(0, 60, 100, 96)}, 0x12));
            // A 3/4 bar lasts 3 * 96 = 288 and a 4/4 bar 384. With 0x13 in bar 2, bar 3 begins at
            // 576 + 384 = 960 instead of 864.
            t16.measures.push_back(measure({}, b == 2 ? songwidemeter2 : 0x12));
        }
        return SongFile().track(0, t0).track(16, t16);
    };
    // A piece from an earlier bar joins a note of the same key and velocity that goes on from the
    // bar just before; without one it starts a note of its own at the bar line and is a problem.
    // Length 510 marks a piece that goes on again. In the last case two equal notes start at 0 and
    // 96. The first continuation in bar 1 goes to the earlier note, which ends at 768 + 24 = 792,
    // the second to the later, which ends at 384 + 48 = 432. A held note with nothing after it
    // ends at its bar's end.
    return {
        {"3/4 throughout", threefour(0x12),
         {"0 60 100 0 96", "0 60 100 288 384", "0 60 100 576 672", "0 60 100 864 960"}, {}},
        {"3/4 with the song-wide track's meter of bar 2 changed to 4/4: its meter counts", threefour(0x13),
         {"0 60 100 0 96", "0 60 100 288 384", "0 60 100 576 672", "0 60 100 960 1056"}, {}},
        {"no song-wide track: the first track that has the bar gives its meter",
         SongFile()
             .track(0, Track{{measure({}, 0x12), measure({}, 0x12)}})
             .track(1, Track{{measure({note(0, 62, 80, 24)}), measure({note(0, 62, 80, 24)}),
                              measure({note(0, 62, 80, 24)})}}),
         {"1 62 80 0 24", "1 62 80 288 312", "1 62 80 576 600"}, {}},
        {"a held C4 whose continuation in the next bar became D4",
         SongFile().track(0, Track{{measure({notegoeson(0, 60, 100)}), measure({notefromearlier(62, 100, 510)}),
                                     measure({notefromearlier(60, 100, 96)})}}),
         {"0 60 100 0 384", "0 62 100 384 768", "0 60 100 768 864"},
         {"measure 1: note D4 (62) velocity 100 comes from an earlier measure, but no such note goes on from measure 0",
          "measure 1: note D4 (62) velocity 100 goes on, but measure 2 does not continue it",
          "measure 2: note C4 (60) velocity 100 comes from an earlier measure, but no such note goes on from measure 1"}},
        {"a continuation of another key",
         SongFile().track(2, Track{{measure({notegoeson(288, 60, 100)}), measure({notefromearlier(64, 100, 48)})}}),
         {"2 60 100 288 384", "2 64 100 384 432"},
         {"track 2, measure 1: note E4 (64) velocity 100 comes from an earlier measure"}},
        {"a continuation of another velocity",
         SongFile().track(0, Track{{measure({notegoeson(288, 60, 100)}), measure({notefromearlier(60, 50, 48)})}}),
         {"0 60 100 288 384", "0 60 50 384 432"},
         {"measure 1: note C4 (60) velocity 50 comes from an earlier measure"}},
        {"a continuation with no note before it",
         SongFile().track(0, Track{{measure({note(0, 48, 90, 96)}), measure({notefromearlier(60, 100, 48)})}}),
         {"0 48 90 0 96", "0 60 100 384 432"},
         {"measure 1: note C4 (60) velocity 100 comes from an earlier measure, but no such note goes on from measure 0"}},
        {"a continuation in the first measure",
         SongFile().track(0, Track{{measure({notefromearlier(60, 100, 48)})}}),
         {"0 60 100 0 48"}, {"measure 0: note C4 (60) velocity 100 comes from an earlier measure, but there is no measure before"}},
        {"a note that goes on in the last bar",
         SongFile().track(0, Track{{measure({notegoeson(96, 60, 100)}), measure({notefromearlier(60, 100, 510)})}}),
         {"0 60 100 96 768"}, {"measure 1: note C4 (60) velocity 100 goes on, but the track has no measure after it"}},
        {"a note that begins and goes on with nothing after it: a note never stopped",
         SongFile().track(0, Track{{measure({notegoeson(96, 60, 100)}), measure({note(0, 62, 100, 96)})}}),
         {"0 60 100 96 384", "0 62 100 384 480"}, {}},
        {"notes of one key and velocity join in the order they began",
         SongFile().track(0, Track{{measure({notegoeson(0, 60, 100), notegoeson(96, 60, 100)}),
                                     measure({notefromearlier(60, 100, 510), notefromearlier(60, 100, 48)}),
                                     measure({notefromearlier(60, 100, 24)})}}),
         {"0 60 100 0 792", "0 60 100 96 432"}, {}},
    };
}

} // namespace songtest
