// TrackQueue: the first track is always the one with the smallest key,
// through every number of tracks, new times and tracks that end.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>

#include "smfkit/trackqueue.h"

namespace {

using smfkit::TrackQueue;

TEST(TrackQueue, FirstIsAlwaysTheSmallestKey)
{
    for (std::size_t tracks : {0, 1, 2, 3, 16, 17, 64, 65}) {
        SCOPED_TRACE("tracks " + std::to_string(tracks));
        std::mt19937 random(static_cast<unsigned>(tracks));
        std::set<std::uint64_t> pending; // what the queue must hold, in order
        std::vector<std::uint64_t> keys(tracks);
        for (std::size_t i = 0; i < tracks; ++i) {
            // Every third track has no events; times often tie.
            keys[i] = i % 3 == 2 ? TrackQueue::none : TrackQueue::key(random() % 8, std::uint32_t(i));
            if (keys[i] != TrackQueue::none)
                pending.insert(keys[i]);
        }
        TrackQueue queue;
        ASSERT_TRUE(queue.reserve(tracks));
        queue.start(tracks, [&](std::size_t i) { return keys[i]; });
        while (!pending.empty()) {
            ASSERT_FALSE(queue.empty());
            ASSERT_EQ(queue.first(), *pending.begin());
            const std::uint64_t first = *pending.begin();
            pending.erase(pending.begin());
            const std::uint32_t time = TrackQueue::timeof(first);
            if (random() % 10 == 0) {
                queue.dropfirst();
            } else {
                // The same time again (more events due now) or a later one.
                const std::uint64_t next = TrackQueue::key(time + random() % 3, TrackQueue::trackof(first));
                pending.insert(next);
                queue.replacefirst(next);
            }
        }
        EXPECT_TRUE(queue.empty());
        EXPECT_EQ(queue.first(), TrackQueue::none);
    }
}

TEST(TrackQueue, LatestTimeIsAKeyLikeAnyOther)
{
    TrackQueue queue;
    ASSERT_TRUE(queue.reserve(2));
    const std::uint64_t last = TrackQueue::key(UINT32_MAX, 1);
    queue.start(2, [&](std::size_t i) { return i == 0 ? TrackQueue::key(UINT32_MAX, 0) : last; });
    EXPECT_EQ(TrackQueue::trackof(queue.first()), 0u);
    queue.dropfirst();
    EXPECT_EQ(queue.first(), last);
    queue.dropfirst();
    EXPECT_TRUE(queue.empty());
}

} // namespace
