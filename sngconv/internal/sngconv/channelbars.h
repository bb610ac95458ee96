// The track of one MIDI channel as the reading fills it, bar by bar.
//
// The reading comes in time order, so every event of a channel goes into
// its bar as it is read, behind what the bar holds: the channel's bar
// cursor only moves on. A note's event is put into its first bar when the
// note starts, and completed when it stops; where a note sounds across bar
// lines, each later bar it reaches holds a continuing event of it, which
// the bar gets, before its own events, when the cursor moves into it. The
// events of a bar so come in the order in which the notes and the other
// events began, as a reading that waited for every note's end would put
// them. What the cursor moved past can go to the swap file at once.
//
// Whether a note reaches a bar is not always known when the cursor moves
// into it: a note stopped exactly on the bar line, later in the same step
// of the reading, ends with the bar before, and a note never stopped is
// one event in its first bar. Such a note's continuing events are taken
// back (TrackBuffer::cancel), and finish() removes them.
//
// The channel keeps only the notes that sound; memory does not grow with
// the events of the file.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "sngconv/barlayout.h"
#include "sngconv/encoders.h"
#include "sngconv/songimage.h"

namespace sngconv {

// A note-on as the reading meets it: the time and track it came from (for
// the note-off that stops it) and where it starts.
struct NoteStart {
    std::uint32_t time;
    std::int16_t track;
    std::uint8_t key;      // the MIDI key and velocity (0..255 in a damaged file)
    std::uint8_t velocity;
    std::int16_t bar;
    std::int16_t pos;
};

class ChannelBars {
public:
    ChannelBars(SongImage& song, int channel) : song_(&song), channel_(channel) {}

    // Moves the cursor to `bar` before something is put there.
    void reach(std::int16_t bar)
    {
        if (bar > cursor_)
            moveto(bar);
    }
    // Appends a 4-byte event to `bar`.
    int append(std::int16_t bar, const std::uint8_t* event);

    // A note starts; it is put into its bar unless `place` is false (the
    // song has no bars to place it in), when it is only matched with its
    // note-off. Throws std::bad_alloc when memory runs out.
    void start(const NoteStart& note, bool place = true);
    // A note-off of `key` in `track`: stops the note it matches (the one
    // that started first; of several that started at once, the last; and
    // once a note of the note-off's own track has been met in the order of
    // their starts, notes of other tracks after it are not considered) at
    // `at`, laid out by `layout` (null when the note was not placed). A
    // stop in a measure that no track can count makes the track hold every
    // measure it keeps, and the note goes on through them all. False when it
    // stops none.
    bool stop(std::uint8_t key, std::int16_t track, const BarPlace& at, const BarLayout* layout);
    // The end of the reading: the notes still sounding stay one event in
    // their first bar. Returns how many there were.
    std::uint64_t finish();

private:
    struct Open {
        NoteStart note;
        std::int32_t first;   // offset of its event in its first bar, -1 when that bar is not kept
        std::int32_t later;   // its continuing events (pieces_), -1 none
        std::int32_t latest;  // the last of them
        bool sounding;
        bool placed;
    };
    // A continuing event: its bar and offset, and the next one of its note.
    struct Piece {
        std::int16_t bar;
        std::uint32_t offset;
        std::int32_t next;
    };

    TrackBuffer& track() { return song_->tracks_[channel_]; }
    // Moves the cursor on to a later bar.
    void moveto(std::int16_t bar);
    std::int32_t newopen();
    // Puts the continuing events of the sounding notes into the bars from
    // `from` to `to` (those the track holds).
    void lay(std::int16_t from, std::int16_t to);
    // Frees the places of the stopped notes in order_.
    void dropstopped();
    std::int32_t newpiece();
    // Takes back a note's continuing events past `lastbar` and completes
    // the one in `lastbar` with `endpos`; frees them all.
    void settle(Open& open, std::int16_t lastbar, std::int16_t endpos)
    {
        if (open.later >= 0) // most notes end in the bar they start in
            settlepieces(open, lastbar, endpos);
    }
    void settlepieces(Open& open, std::int16_t lastbar, std::int16_t endpos);
    // Bars before the cursor's previous bar go to the swap file, a batch
    // at a time.
    void leavebehind();
    static constexpr int swapbatch = 16;

    SongImage* song_;
    int channel_;
    std::int16_t cursor_ = 0;  // the bar events go into
    std::int16_t done_ = 0;    // the bars before it are swapped out
    std::vector<Open> opens_;  // the notes, with free places
    std::vector<std::int32_t> freeopens_;
    std::vector<std::int32_t> order_; // places in opens_ in the order of their starts; stopped ones are dropped lazily
    std::size_t sounding_ = 0;        // the notes of order_ that sound
    std::array<std::vector<std::int32_t>, 256> bykey_; // the sounding notes of each key, in the order of their starts
    std::vector<std::uint8_t> events_; // the continuing events of a bar, made once for the bars passed
    std::vector<Piece> pieces_;
    std::int32_t freepieces_ = -1;
};

} // namespace sngconv
