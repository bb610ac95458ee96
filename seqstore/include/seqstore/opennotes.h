// The open notes of a pending list, by channel and key.
//
// A note-off stops one of the notes that are open on its channel and key.
// Looking only at those, instead of at every pending record, keeps the cost
// of a note-off independent of how many records wait behind an open note.
// Within one channel and key the notes are kept in pending order, so the
// choice is the same as a scan of the whole pending list would make:
//
//  - the earliest-started note (times compared as unsigned 32-bit numbers);
//  - of several that started at the same time, the one added last;
//  - once a note of the note-off's own track has been met in pending order,
//    notes of other tracks after it are no longer considered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "seqstore/events.h"

namespace seqstore {

class OpenNotes {
public:
    // Adds an open note (started, not stopped) behind every note added
    // before. Not owned. Throws std::bad_alloc when memory runs out, leaving
    // the index as it was.
    void add(NoteEvent* note);

    // The open note that a note-off on channel_ `channel` (MIDI channel + 1),
    // key `key` in track `track` stops, or null; the note leaves the index.
    NoteEvent* take(std::uint8_t channel, std::uint8_t key, std::int16_t track) noexcept;

    // Forgets a note (when it leaves the pending list or is stopped some other way).
    void erase(const NoteEvent* note) noexcept;
    // Stops every note held at the time given and forgets them all.
    void stopall(std::uint32_t stoptime, std::uint32_t stopms) noexcept;
    void clear() noexcept;

    std::size_t size() const noexcept { return size_; }

private:
    using Bucket = std::vector<NoteEvent*>;
    Bucket* bucketof(std::uint8_t channel, std::uint8_t key) noexcept;

    std::vector<Bucket> buckets_; // 16 channels x 256 keys, made on first use
    std::size_t size_ = 0;
};

} // namespace seqstore
