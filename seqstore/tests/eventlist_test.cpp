// The pending list: insertion order under add and removal, ownership, no cap.
#include "seqstore/eventlist.h"

#include <memory>
#include <vector>

#include <gtest/gtest.h>

using namespace seqstore;

namespace {

// A record that tells when it is deleted.
struct Counted : MidiEvent {
    explicit Counted(int id, int* deleted) : deleted_(deleted) { time_ = std::uint32_t(id); }
    ~Counted() override { ++*deleted_; }
    int* deleted_;
};

// The ids (time_) of the list, front first.
std::vector<int> ids(const EventList& list)
{
    std::vector<int> out;
    for (std::ptrdiff_t i = 0; i < list.count(); ++i)
        out.push_back(int(list.at(i)->time_));
    return out;
}

} // namespace

TEST(EventList, KeepsInsertionOrderUnderRemoval)
{
    int deleted = 0;
    EventList list;
    std::vector<MidiEvent*> made;
    for (int id = 0; id < 6; ++id) {
        auto event = std::make_unique<Counted>(id, &deleted);
        made.push_back(event.get());
        ASSERT_EQ(list.add(std::move(event)), 1);
    }
    EXPECT_EQ(ids(list), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(list.indexof(made[3]), 3);

    std::unique_ptr<MidiEvent> taken = list.removeat(2); // from the middle
    EXPECT_EQ(taken.get(), made[2]);
    EXPECT_EQ(ids(list), (std::vector<int>{0, 1, 3, 4, 5}));
    std::unique_ptr<MidiEvent> front = list.removeat(0);
    EXPECT_EQ(front.get(), made[0]);
    EXPECT_EQ(ids(list), (std::vector<int>{1, 3, 4, 5}));
    std::unique_ptr<MidiEvent> back = list.remove(made[5]);
    EXPECT_EQ(back.get(), made[5]);
    EXPECT_EQ(ids(list), (std::vector<int>{1, 3, 4}));
    // Taken out is not deleted: the caller holds them now.
    EXPECT_EQ(deleted, 0);
    taken.reset();
    front.reset();
    back.reset();
    EXPECT_EQ(deleted, 3);

    EXPECT_EQ(list.destroy(made[3]), 1);
    EXPECT_EQ(deleted, 4);
    EXPECT_EQ(ids(list), (std::vector<int>{1, 4}));
    EXPECT_EQ(list.first(), made[1]);
    list.clear();
    EXPECT_EQ(deleted, 6);
    EXPECT_TRUE(list.empty());
}

TEST(EventList, RefusesWhatItDoesNotHold)
{
    int deleted = 0;
    EventList list;
    EXPECT_EQ(list.add(nullptr), 0);
    EXPECT_EQ(list.first(), nullptr);
    Counted outside(7, &deleted);
    ASSERT_EQ(list.add(std::make_unique<Counted>(1, &deleted)), 1);
    EXPECT_EQ(list.indexof(&outside), -1);
    EXPECT_EQ(list.indexof(nullptr), -1);
    EXPECT_EQ(list.remove(&outside), nullptr);
    EXPECT_EQ(list.destroy(&outside), 0);
    EXPECT_EQ(list.removeat(-1), nullptr);
    EXPECT_EQ(list.removeat(1), nullptr);
    EXPECT_EQ(list.at(1), nullptr);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(deleted, 0);
}

TEST(EventList, HoldsFarMoreThanAFixedSegmentWould)
{
    // 15,900 records was once the most a list could hold; now only memory limits it.
    int deleted = 0;
    {
        EventList list;
        for (int id = 0; id < 40000; ++id)
            ASSERT_EQ(list.add(std::make_unique<Counted>(id, &deleted)), 1);
        EXPECT_EQ(list.count(), 40000);
        for (int id = 0; id < 39990; ++id)
            ASSERT_EQ(list.removeat(0)->time_, std::uint32_t(id));
        EXPECT_EQ(list.first()->time_, 39990u);
        EXPECT_EQ(deleted, 39990);
    }
    EXPECT_EQ(deleted, 40000); // the list deletes what it still holds
}
