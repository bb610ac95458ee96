/*
 * Takes storage for event records from the pool, or from the heap when they exceed a block, and
 * makes the text record's bounded copy of its bytes.
 */
#include "seqstore/events.h"

#include <cstring>
#include <new>

#include "seqstore/recordpool.h"

namespace seqstore {

static_assert(sizeof(NoteEvent) <= RecordPool::blocksize && sizeof(ControlEvent) <= RecordPool::blocksize &&
                  sizeof(PitchEvent) <= RecordPool::blocksize && sizeof(TextEvent) <= RecordPool::blocksize,
              "the records of the pool fit in its blocks");

void* MidiEvent::operator new(std::size_t size)
{
    if (size > RecordPool::blocksize)
        return ::operator new(size);
    return RecordPool::local().take();
}

void MidiEvent::operator delete(void* record, std::size_t size) noexcept
{
    if (!record)
        return;
    // Must mirror the test in operator new; the virtual destructor makes size that of the object's
    // real type, even through a MidiEvent pointer.
    if (size > RecordPool::blocksize)
        ::operator delete(record);
    else
        RecordPool::local().give(record);
}

TextEvent::TextEvent(const unsigned char* data, int length, int texttype) noexcept
    : texttype_(std::int16_t(texttype))
{
    if (!data)
        return;
    // The text ends at its length or at its first zero byte, whichever comes first.
    const std::size_t limit = length > 0 ? std::size_t(length) : 0;
    // With length 5 and a zero byte at index 2, n becomes 2; without one it stays 5.
    const void* zero = std::memchr(data, 0, limit);
    const std::size_t n = zero ? std::size_t(static_cast<const unsigned char*>(zero) - data) : limit;
    // An exception leaving this noexcept constructor would end the program, so failure shows as a
    // null text().
    try {
        text_.assign(reinterpret_cast<const char*>(data), n);
        hastext_ = true;
    } catch (const std::bad_alloc&) {
        hastext_ = false; // the collector counts such a record as not made
    }
}

} // namespace seqstore
