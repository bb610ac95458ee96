#include "seqstore/recordpool.h"

namespace seqstore {

namespace {

// The first chunk holds this many blocks; each further one twice as many as
// the one before, up to the largest.
constexpr std::size_t firstchunk = 256;
constexpr std::size_t largestchunk = 16384;

// Made before the program starts: a pool made at its first use would
// register its destructor then, which can need memory of its own.
RecordPool pool;

} // namespace

RecordPool& RecordPool::local()
{
    return pool;
}

void* RecordPool::take()
{
    if (!free_)
        grow();
    Block* block = free_;
    free_ = block->next;
    ++live_;
    return block;
}

void RecordPool::give(void* p) noexcept
{
    Block* block = static_cast<Block*>(p);
    block->next = free_;
    free_ = block;
    if (--live_ == 0 && chunks_.size() > 1)
        release();
}

void RecordPool::grow()
{
    // Each chunk twice the one before, up to the largest.
    const std::size_t n = std::min(firstchunk << std::min<std::size_t>(chunks_.size(), 16), largestchunk);
    chunks_.reserve(chunks_.size() + 1);
    auto chunk = std::make_unique<Block[]>(n);
    for (std::size_t i = 0; i < n; ++i)
        chunk[i].next = i + 1 < n ? &chunk[i + 1] : free_;
    free_ = &chunk[0];
    chunks_.push_back(std::move(chunk));
}

bool RecordPool::trim() noexcept
{
    if (live_ != 0)
        return false;
    // The lists' own storage goes too: the heap is then as if no record had
    // ever been made.
    std::vector<std::unique_ptr<Block[]>>().swap(chunks_);
    free_ = nullptr;
    return true;
}

// Every block is free: the first chunk stays for the records to come.
void RecordPool::release() noexcept
{
    chunks_.resize(1);
    Block* chunk = chunks_[0].get();
    const std::size_t n = firstchunk;
    for (std::size_t i = 0; i < n; ++i)
        chunk[i].next = i + 1 < n ? &chunk[i + 1] : nullptr;
    free_ = &chunk[0];
}

} // namespace seqstore
