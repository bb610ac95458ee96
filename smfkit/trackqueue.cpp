#include "smfkit/trackqueue.h"

#include <algorithm>
#include <new>

namespace smfkit {

namespace {

std::size_t leavesfor(std::size_t tracks)
{
    return tracks > 0 ? tracks : 1;
}

} // namespace

bool TrackQueue::reserve(std::size_t tracks) noexcept
{
    try {
        losers_.reserve(2 * leavesfor(tracks));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void TrackQueue::startleaves(std::size_t tracks)
{
    // Leaf i at leaves_ + i; node n has the children 2n and 2n + 1.
    leaves_ = leavesfor(tracks);
    losers_.assign(2 * leaves_, none);
}

void TrackQueue::playall()
{
    // The whole tree of winners first: each node the winner of its matches.
    for (std::size_t node = leaves_ - 1; node > 0; --node)
        losers_[node] = std::min(losers_[2 * node], losers_[2 * node + 1]);
    first_ = leaves_ > 1 ? losers_[1] : losers_[leaves_];
    // Then each node keeps the loser of its match instead, from the root
    // down, so that the children's winners are still there when it is played.
    for (std::size_t node = 1; node < leaves_; ++node)
        losers_[node] = std::max(losers_[2 * node], losers_[2 * node + 1]);
}

} // namespace smfkit
