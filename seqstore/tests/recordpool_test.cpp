// RecordPool: records take blocks of the pool, blocks are used again, and
// the chunks go back to the heap when no record is left.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "seqstore/events.h"
#include "seqstore/recordpool.h"

namespace {

using namespace seqstore;

TEST(RecordPool, RecordsTakeBlocksThatAreUsedAgain)
{
    RecordPool& pool = RecordPool::local();
    ASSERT_TRUE(pool.trim());
    auto note = std::make_unique<NoteEvent>();
    EXPECT_EQ(pool.live(), 1u);
    EXPECT_EQ(pool.chunks(), 1u);
    const void* block = note.get();
    note.reset();
    EXPECT_EQ(pool.live(), 0u);
    EXPECT_EQ(pool.chunks(), 1u); // the first chunk stays
    // Another kind of record, in the block just given back.
    auto text = std::make_unique<TextEvent>(reinterpret_cast<const unsigned char*>("name"), 4, 3);
    EXPECT_EQ(static_cast<const void*>(text.get()), block);
    EXPECT_STREQ(text->text(), "name");
}

TEST(RecordPool, ChunksGoWhenNoRecordIsLeft)
{
    RecordPool& pool = RecordPool::local();
    ASSERT_TRUE(pool.trim());
    std::vector<std::unique_ptr<MidiEvent>> records;
    std::set<const void*> blocks;
    for (int i = 0; i < 5000; ++i) {
        records.push_back(std::make_unique<ControlEvent>());
        blocks.insert(records.back().get());
    }
    EXPECT_EQ(blocks.size(), 5000u); // no block handed out twice
    EXPECT_GT(pool.chunks(), 1u);
    EXPECT_FALSE(pool.trim()); // records are alive
    records.pop_back();
    EXPECT_GT(pool.chunks(), 1u);
    records.clear();
    EXPECT_EQ(pool.live(), 0u);
    EXPECT_EQ(pool.chunks(), 1u);
    EXPECT_TRUE(pool.trim());
    EXPECT_EQ(pool.chunks(), 0u);
}

} // namespace
