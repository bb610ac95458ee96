// The open-note index chooses exactly the note a scan of the whole pending
// list would choose.
#include "seqstore/opennotes.h"

#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "seqstore/eventlist.h"

using namespace seqstore;

namespace {

// The note-off rule applied to the whole pending list, record by record.
NoteEvent* fullscan(const EventList& pending, std::uint8_t channel, std::uint8_t key, std::int16_t track)
{
    NoteEvent* best = nullptr;
    bool owntrackseen = false;
    for (std::ptrdiff_t i = 0; i < pending.count(); ++i) {
        MidiEvent* e = pending.at(i);
        if (e->type() != 'N' || e->complete())
            continue;
        auto* n = static_cast<NoteEvent*>(e);
        if (n->key_ != key || n->channel_ != channel)
            continue;
        if (n->track_ == track)
            owntrackseen = true;
        else if (best && owntrackseen)
            continue;
        if (!best || n->time_ <= best->time_)
            best = n;
    }
    return best;
}

NoteEvent* addnote(EventList& pending, OpenNotes& open, std::uint8_t channel, std::uint8_t key, std::int16_t track, std::uint32_t time)
{
    auto note = std::make_unique<NoteEvent>();
    note->channel_ = channel;
    note->key_ = key;
    note->track_ = track;
    note->time_ = time;
    note->started_ = 1;
    NoteEvent* raw = note.get();
    pending.add(std::move(note));
    open.add(raw);
    return raw;
}

} // namespace

TEST(OpenNotes, FollowsTheRuleOnSmallCases)
{
    // Each case: the open notes (track, time) of one channel and key in
    // pending order, the note-off's track, and the index expected to stop.
    struct Note {
        std::int16_t track;
        std::uint32_t time;
    };
    struct Case {
        const char* what;
        std::vector<Note> notes;
        std::int16_t offtrack;
        int expected;
    } cases[] = {
        {"earliest start wins", {{1, 10}, {1, 20}}, 1, 0},
        {"of equal starts the one added last", {{1, 10}, {1, 10}, {1, 10}}, 1, 2},
        {"other tracks count until an own one is met", {{2, 5}, {1, 10}}, 1, 0},
        {"after an own one, other tracks are passed over", {{1, 10}, {2, 5}}, 1, 0},
        {"own tracks after an own one still count", {{1, 10}, {2, 5}, {1, 3}}, 1, 2},
        {"no own track: plain earliest", {{2, 10}, {3, 5}}, 1, 1},
        {"times compare unsigned", {{1, 0x80000000u}, {1, 5}}, 1, 1},
    };
    for (const Case& c : cases) {
        EventList pending;
        OpenNotes open;
        std::vector<NoteEvent*> notes;
        for (const Note& n : c.notes)
            notes.push_back(addnote(pending, open, 1, 60, n.track, n.time));
        EXPECT_EQ(open.take(1, 60, c.offtrack), notes[std::size_t(c.expected)]) << c.what;
        EXPECT_EQ(open.take(2, 60, c.offtrack), nullptr) << "other channel: " << c.what;
        EXPECT_EQ(open.take(1, 61, c.offtrack), nullptr) << "other key: " << c.what;
    }
}

TEST(OpenNotes, EqualsTheFullScanOnRandomSequences)
{
    std::mt19937 random(20240611);
    for (int round = 0; round < 200; ++round) {
        EventList pending;
        OpenNotes open;
        std::uint32_t now = 0;
        // Few channels, keys and tracks so that notes collide often; times
        // mostly rise, with equal times and now and then one far away.
        for (int step = 0; step < 400; ++step) {
            const std::uint8_t channel = std::uint8_t(1 + random() % 3);
            const std::uint8_t key = std::uint8_t(60 + random() % 3);
            const std::int16_t track = std::int16_t(1 + random() % 3);
            switch (random() % 8) {
            case 0: case 1: case 2: {
                std::uint32_t time = now;
                if (random() % 10 == 0)
                    time = std::uint32_t(random()); // out of order, maybe above 2^31
                addnote(pending, open, channel, key, track, time);
                break;
            }
            case 3: case 4: case 5: {
                NoteEvent* expected = fullscan(pending, channel, key, track);
                NoteEvent* got = open.take(channel, key, track);
                ASSERT_EQ(got, expected) << "round " << round << " step " << step;
                if (got)
                    got->stopped_ = 1;
                break;
            }
            case 6: {
                // Other records in between, and complete ones leaving the front.
                pending.add(std::make_unique<ProgramEvent>());
                while (!pending.empty() && pending.first()->complete())
                    pending.removeat(0);
                break;
            }
            default: {
                // A record taken out of the middle (as a receiver may do).
                if (pending.empty())
                    break;
                MidiEvent* e = pending.at(std::ptrdiff_t(random() % std::uint32_t(pending.count())));
                if (auto* n = as<NoteEvent>(e); n && !n->complete())
                    open.erase(n);
                pending.destroy(e);
                break;
            }
            }
            now += random() % 3;
        }
        std::size_t stillopen = 0;
        for (std::ptrdiff_t i = 0; i < pending.count(); ++i)
            stillopen += !pending.at(i)->complete();
        EXPECT_EQ(open.size(), stillopen);
    }
}
