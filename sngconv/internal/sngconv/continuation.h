// A song longer than a song's 256 measures, continued in further songs of
// the song file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "sngconv/songimage.h"

namespace sngconv {

// The measures a song of the file can hold.
constexpr int songmeasures = static_cast<int>(TrackBuffer::storedmeasures);

// Cuts a converted song into pieces of 256 measures: piece p holds the
// song's measures 256 p to 256 p + 255 as its measures 0 to 255, on every
// track. Each piece is a song of its own, so it starts in the state the
// song is in at that measure, decoded from the events of the measures
// before it:
//
//   - its record holds the tempo and each channel's program, bank, volume
//     and pan in force;
//   - controllers whose values last (every controller a channel has set but
//     volume, pan and the momentary ones: all sound off, reset all
//     controllers, all notes off and the mode messages), pitch bend away
//     from the centre and channel aftertouch are restated at position 0 of
//     its first measure, before that measure's own events, in the order in
//     which they were last set;
//   - a note that sounds over the piece's end ends at the end of the
//     piece's last measure and starts again at position 0 of the next
//     piece;
//   - pieces after the first are named after the song, cut to 8 characters
//     and marked "-2", "-3", ...
//
// The song's events are read in the stored order, which is time order
// within each measure. Pieces are made in order, one at a time.
class Continuation {
public:
    explicit Continuation(SongImage& song);

    // The pieces the song's measures fill: 1 for a song of at most 256
    // measures.
    int pieces() const { return pieces_; }
    // Makes the next piece (0, 1, ...) in `piece`, a new song image. Returns
    // false when measures could not be read back from the swap file.
    bool next(SongImage& piece);

    // "NAME-2" for piece 1 of a song named NAME: the name (or the
    // template's when the song has none) cut to leave room for the mark.
    static std::string piecename(const SongImage& song, int piece);

private:
    struct ChannelState {
        std::int16_t bank = 0;
        std::int16_t program = 0;
        std::int16_t volume = 100;
        std::int16_t pan = 15; // 0..30, the record's scale
        // Lasting controllers with their values, the last set at the end.
        std::vector<std::pair<std::uint8_t, std::uint8_t>> controllers;
        std::uint8_t bend[2] = {0x00, 0x40}; // data bytes of the last pitch bend; the centre
        std::uint8_t aftertouch = 0;
    };

    void track(SongImage& piece, int t, int first, bool& readable);
    void take(int t, const std::uint8_t* event);

    SongImage& song_;
    int pieces_ = 1;
    int next_ = 0;
    std::int16_t tempo_;
    std::array<ChannelState, sngformat::channelcount> channels_;
};

} // namespace sngconv
