// An owning list of event records in insertion order.
//
// The collector keeps its pending records here. Records are appended at the
// end and normally leave from the front, which costs O(1) however many
// records wait behind it; taking one out of the middle moves the records on
// the shorter side. There is no limit on the number of records but memory:
// add() reports an allocation failure as 0 instead of throwing.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>

#include "seqstore/events.h"

namespace seqstore {

class EventList {
public:
    EventList() = default;
    EventList(const EventList&) = delete;
    EventList& operator=(const EventList&) = delete;

    // Appends the record: 1, or 0 when it is null or the list cannot grow (the
    // record is then deleted).
    int add(std::unique_ptr<MidiEvent> event) noexcept;

    // Index of the record, or -1.
    std::ptrdiff_t indexof(const MidiEvent* event) const noexcept;
    // The record at index, or null when index is outside 0..count() - 1.
    MidiEvent* at(std::ptrdiff_t index) const noexcept;
    MidiEvent* first() const noexcept { return items_.empty() ? nullptr : items_.front().get(); }

    // Takes the record at index out of the list and gives it to the caller
    // (null when index is out of range); the records behind it keep their order.
    std::unique_ptr<MidiEvent> removeat(std::ptrdiff_t index) noexcept;
    // Takes the record out of the list, or null when it is not held.
    std::unique_ptr<MidiEvent> remove(const MidiEvent* event) noexcept;
    // Takes the record out and deletes it: 1, or 0 when it is not held.
    int destroy(const MidiEvent* event) noexcept;
    // Deletes every record.
    void clear() noexcept;

    std::ptrdiff_t count() const noexcept { return std::ptrdiff_t(items_.size()); }
    bool empty() const noexcept { return items_.empty(); }

private:
    std::deque<std::unique_ptr<MidiEvent>> items_;
};

} // namespace seqstore
