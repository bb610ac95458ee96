// TrackQueue: the tracks of a merged reading that still have events, in
// the order they are read: by the time of their next event, then by index.
//
// A key is the time in the high 32 bits and the track's index in the low 32
// bits, so keys are unique and their order is the reading order. The queue
// is a tournament (a loser tree): the n tracks are the leaves of a binary
// tree (leaf i at n + i, node k above 2k and 2k + 1), each inner node keeps
// the key that lost the match played there, and the winner is the first
// track. Only the first track ever gets a new key, and a new key replays
// the matches on its own way to the root: one comparison per level, about
// log2 n of them, with no search for the smaller child as a heap makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace smfkit {

class TrackQueue {
public:
    // The key of a track that has nothing more to read.
    static constexpr std::uint64_t none = UINT64_MAX;

    static std::uint64_t key(std::uint32_t time, std::uint32_t track)
    {
        return std::uint64_t(time) << 32 | track;
    }
    static std::uint32_t timeof(std::uint64_t key) { return std::uint32_t(key >> 32); }
    static std::uint32_t trackof(std::uint64_t key) { return std::uint32_t(key & 0xFFFFFFFF); }

    // Room for `tracks` tracks, so that start() allocates nothing; false
    // without the memory.
    bool reserve(std::size_t tracks) noexcept;
    // The queue of the tracks 0..tracks-1, track i with the key keyof(i)
    // (none for a track without events); at most the tracks reserved.
    template <class KeyOf>
    void start(std::size_t tracks, KeyOf keyof)
    {
        startleaves(tracks);
        for (std::size_t i = 0; i < tracks; ++i)
            losers_[leaves_ + i] = keyof(i);
        playall();
    }

    bool empty() const { return first_ == none; }
    // The first track's key (none when empty).
    std::uint64_t first() const { return first_; }
    // The first track's next event is due at another time: `key` must name
    // the same track, or be none when it has no more events.
    void replacefirst(std::uint64_t key)
    {
        std::uint64_t* losers = losers_.data();
        for (std::size_t node = (leaves_ + trackof(first_)) >> 1; node > 0; node >>= 1) {
            if (losers[node] < key) {
                const std::uint64_t winner = losers[node];
                losers[node] = key;
                key = winner;
            }
        }
        first_ = key;
    }
    void dropfirst() { replacefirst(none); }

private:
    void startleaves(std::size_t tracks);
    void playall();

    std::size_t leaves_ = 1;            // the tracks (at least one leaf)
    std::vector<std::uint64_t> losers_; // inner nodes 1..leaves_-1; while starting, the leaves after them
    std::uint64_t first_ = none;
};

} // namespace smfkit
