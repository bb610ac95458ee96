// RecordPool: the storage event records are made in.
//
// A collector makes a record for every event it reads and deletes it soon
// after; one allocation each would cost more than reading the event. The
// records therefore take their storage from a pool of equal blocks, carved
// from larger chunks and kept for the next record. When no record is left
// the chunks go back to the heap, all but the first.
//
// The program has one pool, made before it starts, and uses it from one
// thread: the library is not for programs that read on several threads at
// once. The records use it through their operator new and delete
// (events.h); nothing else needs to.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace seqstore {

class RecordPool {
public:
    // Every record of the library fits in a block.
    static constexpr std::size_t blocksize = 64;

    RecordPool() = default;
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;

    // A block of blocksize bytes; throws std::bad_alloc when no chunk can
    // be had.
    void* take();
    // Gives a block back.
    void give(void* block) noexcept;

    // Lets every chunk go, the first one too, when no block is taken;
    // returns whether it could. For measurements and tests that want to see
    // the heap as it is without records.
    bool trim() noexcept;

    std::size_t live() const { return live_; }
    std::size_t chunks() const { return chunks_.size(); }

    // The program's pool.
    static RecordPool& local();

private:
    union Block {
        Block* next; // while free
        alignas(std::max_align_t) unsigned char bytes[blocksize];
    };
    void grow();
    void release() noexcept;

    std::vector<std::unique_ptr<Block[]>> chunks_;
    Block* free_ = nullptr;
    std::size_t live_ = 0;
};

} // namespace seqstore
