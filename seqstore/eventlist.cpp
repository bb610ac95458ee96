#include "seqstore/eventlist.h"

#include <new>

namespace seqstore {

int EventList::add(std::unique_ptr<MidiEvent> event) noexcept
{
    if (!event)
        return 0;
    try {
        items_.push_back(std::move(event));
    } catch (const std::bad_alloc&) {
        return 0; // push_back left the list as it was; the record goes with `event`
    }
    return 1;
}

std::ptrdiff_t EventList::indexof(const MidiEvent* event) const noexcept
{
    if (!event)
        return -1;
    // The front is the common case: records leave the list in their order.
    std::ptrdiff_t i = 0;
    for (const auto& item : items_) {
        if (item.get() == event)
            return i;
        ++i;
    }
    return -1;
}

MidiEvent* EventList::at(std::ptrdiff_t index) const noexcept
{
    if (index < 0 || index >= count())
        return nullptr;
    return items_[std::size_t(index)].get();
}

std::unique_ptr<MidiEvent> EventList::removeat(std::ptrdiff_t index) noexcept
{
    if (index < 0 || index >= count())
        return nullptr;
    std::unique_ptr<MidiEvent> event = std::move(items_[std::size_t(index)]);
    if (index == 0)
        items_.pop_front();
    else
        items_.erase(items_.begin() + index); // moves unique_ptrs only: cannot throw
    return event;
}

std::unique_ptr<MidiEvent> EventList::remove(const MidiEvent* event) noexcept
{
    return removeat(indexof(event));
}

int EventList::destroy(const MidiEvent* event) noexcept
{
    return remove(event) ? 1 : 0;
}

void EventList::clear() noexcept
{
    items_.clear();
}

} // namespace seqstore
