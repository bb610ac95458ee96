/*
 * Keeps the notes that have started but not yet stopped, so that a note-off finds its note without
 * a scan of all pending records. add() files a note under its channel and key, take() picks the
 * one to stop and removes it, and stopall() ends whatever is left. The buckets hold plain pointers
 * and nothing here deletes a note, so a note must leave the index before its owner destroys it.
 */
#include "seqstore/opennotes.h"

#include <algorithm>

namespace seqstore {

namespace {
// The highest index is (15 << 8) | 255 = 4095, so any channel and key stay in range.
constexpr std::size_t bucketcount = 16 * 256;
}

OpenNotes::Bucket* OpenNotes::bucketof(std::uint8_t channel, std::uint8_t key) noexcept
{
    if (buckets_.empty())
        return nullptr;
    // Channels outside 1..16 share a bucket with another channel; take()
    // compares the channel itself, so sharing costs time, never correctness.
    return &buckets_[(std::size_t((channel - 1) & 0x0F) << 8) | key];
}

void OpenNotes::add(NoteEvent* note)
{
    if (buckets_.empty())
        buckets_.resize(bucketcount);
    bucketof(note->channel_, note->key_)->push_back(note);
    // Counted only after push_back() has succeeded, so a failed allocation leaves size_ right.
    ++size_;
}

NoteEvent* OpenNotes::take(std::uint8_t channel, std::uint8_t key, std::int16_t track) noexcept
{
    Bucket* bucket = bucketof(channel, key);
    if (!bucket)
        return nullptr;
    // The bucket's size stands for "none found yet".
    std::size_t best = bucket->size();
    bool owntrackseen = false;
    for (std::size_t i = 0; i < bucket->size(); ++i) {
        const NoteEvent* note = (*bucket)[i];
        if (note->channel_ != channel || note->key_ != key || note->complete())
            continue;
        // Order matters: with track 1 stopping, {track 2, time 5} before {track 1, time 10} yields
        // the track 2 note; the other way round, the track 1 note.
        if (note->track_ == track)
            owntrackseen = true;
        else if (best < bucket->size() && owntrackseen)
            continue;
        // "Not later than" makes the last of several equal starts win.
        if (best == bucket->size() || note->time_ <= (*bucket)[best]->time_)
            best = i;
    }
    if (best == bucket->size())
        return nullptr;
    NoteEvent* note = (*bucket)[best];
    // Closes the gap instead of swapping in the last note, since ties and the track rule depend on
    // the order of adding.
    bucket->erase(bucket->begin() + std::ptrdiff_t(best));
    --size_;
    return note;
}

void OpenNotes::erase(const NoteEvent* note) noexcept
{
    // Looks in the bucket of the note's present channel and key, so neither may change while it is
    // filed.
    Bucket* bucket = note ? bucketof(note->channel_, note->key_) : nullptr;
    if (!bucket)
        return;
    auto it = std::find(bucket->begin(), bucket->end(), note);
    if (it != bucket->end()) {
        bucket->erase(it);
        --size_;
    }
}

void OpenNotes::stopall(std::uint32_t stoptime, std::uint32_t stopms) noexcept
{
    for (Bucket& bucket : buckets_)
        for (NoteEvent* note : bucket) {
            note->stoptime_ = stoptime;
            note->stopms_ = stopms;
            note->stopped_ = 1;
        }
    clear();
}

void OpenNotes::clear() noexcept
{
    // The table itself stays, so the next add() need not allocate it again.
    for (Bucket& bucket : buckets_)
        bucket.clear();
    size_ = 0;
}

} // namespace seqstore
