// The event records: codes, names, text copies, tempo and note state.
#include "seqstore/events.h"

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace seqstore;

TEST(EventRecords, EveryClassHasItsOwnCodeAndName)
{
    std::vector<std::unique_ptr<MidiEvent>> all;
    all.push_back(std::make_unique<KeyEvent>(0, 0));
    all.push_back(std::make_unique<PolyaftertouchEvent>());
    all.push_back(std::make_unique<AftertouchEvent>());
    all.push_back(std::make_unique<PitchEvent>());
    all.push_back(std::make_unique<TextEvent>(nullptr, 0, 1));
    all.push_back(std::make_unique<ControlEvent>());
    all.push_back(std::make_unique<ProgramEvent>());
    all.push_back(std::make_unique<NoteEvent>());
    all.push_back(std::make_unique<BarEvent>(4, 4));
    all.push_back(std::make_unique<TempoEvent>(500000));
    all.push_back(std::make_unique<HeaderEvent>(96, 1, 2));
    // One letter per record, in the order of the list above and of names below; a new class needs
    // its entry at the same place in all three. Case tells some pairs apart: 'A' and 'a', 'P' and
    // 'p', 'T' and 't'.
    const std::string codes = "kAaptCPNBTH";
    const char* names[] = {"Key", "Polyaftertouch", "Aftertouch", "Pitch", "Text", "Control",
                           "Program", "Note", "Bar", "Tempo", "Header"};
    std::set<int> seen;
    for (std::size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i]->type(), codes[i]) << names[i];
        EXPECT_STREQ(all[i]->name(), names[i]);
        // insert() reports false in second when the code is already in the set, which catches two
        // classes with one code even if the table above repeats it.
        EXPECT_TRUE(seen.insert(all[i]->type()).second) << "code shared: " << names[i];
        // A new record carries no place or time yet.
        EXPECT_EQ(all[i]->track_, 0);
        EXPECT_EQ(all[i]->channel_, 0);
        EXPECT_EQ(all[i]->time_, 0u);
        EXPECT_EQ(all[i]->ms_, 0u);
    }
    // The plain base record has no code and no name, yet counts as complete: only a class with a
    // start and a stop of its own, such as the note, has to say otherwise.
    MidiEvent base;
    EXPECT_EQ(base.type(), 0);
    EXPECT_EQ(base.name(), nullptr);
    EXPECT_TRUE(base.complete() && base.isstarted() && base.isstopped());
}

TEST(EventRecords, AsCastsOnlyToTheRecordsOwnClass)
{
    NoteEvent note;
    MidiEvent* event = &note;
    EXPECT_EQ(as<NoteEvent>(event), &note);
    // A mismatch gives null rather than a wrongly typed pointer, so callers can use the cast
    // itself as the test for the class.
    EXPECT_EQ(as<ProgramEvent>(event), nullptr);
    EXPECT_EQ(as<NoteEvent>(static_cast<MidiEvent*>(nullptr)), nullptr);
    const MidiEvent* constevent = &note;
    EXPECT_EQ(as<NoteEvent>(constevent), &note);
}

TEST(EventRecords, TextIsCopiedUpToItsLengthOrFirstZero)
{
    struct Case {
        const char* what;
        std::vector<unsigned char> data;
        int length;
        const char* text;
    } cases[] = {
        {"five letters", {'H', 'e', 'l', 'l', 'o'}, 5, "Hello"},
        {"ends at a zero byte", {'A', 0, 'B'}, 3, "A"},
        {"shorter length than data", {'a', 'b', 'c', 'd'}, 2, "ab"},
        {"length 0", {'x'}, 0, ""},
        {"negative length", {'x'}, -1, ""},
    };
    for (const Case& c : cases) {
        // The length is passed apart from the data, so a case can give fewer bytes than there are,
        // none, or a negative count. The last two must still give an empty string, not null.
        TextEvent t(c.data.data(), c.length, 3);
        ASSERT_NE(t.text(), nullptr) << c.what;
        EXPECT_STREQ(t.text(), c.text) << c.what;
        EXPECT_EQ(t.texttype_, 3);
    }
    // Null data gives a null text whatever the length says, which keeps "no text" distinct from
    // "empty text".
    TextEvent none(nullptr, 5, 1);
    EXPECT_EQ(none.text(), nullptr);
}

TEST(EventRecords, BeatsPerMinuteIsNotCutTo16Bits)
{
    struct Case {
        // Despite the name, the unit is microseconds: 60,000,000 / 500,000 = 120 beats per minute.
        // Zero and negative values give 0 instead of a division.
        long msperbeat;
        std::int32_t bpm;
    } cases[] = {
        {500000, 120},
        {1000000, 60},
        {0, 0},
        {-1, 0},
        {451128, 133},    // 132.9999: rounded, not cut down
        {571429, 105},
        {40000000, 2},    // 1.5 rounds up
        {916, 65502},     // would be negative cut to 16 bits
        {1831, 32769},    // just past the signed 16-bit range
        {1, 60000000},
        {16777215, 4},    // the largest tempo a file can hold: 3.58
    };
    for (const Case& c : cases)
        EXPECT_EQ(TempoEvent(c.msperbeat).beatsperminute(), c.bpm) << c.msperbeat;
}

TEST(EventRecords, NoteIsCompleteOnlyWhenStartedAndStopped)
{
    NoteEvent note;
    EXPECT_FALSE(note.complete());
    note.started_ = 1;
    EXPECT_FALSE(note.complete());
    EXPECT_TRUE(note.isstarted());
    EXPECT_FALSE(note.isstopped());
    note.stopped_ = 1;
    EXPECT_TRUE(note.complete());
    // The flags are independent: a stop without a start does not complete a note either.
    NoteEvent stoponly;
    stoponly.stopped_ = 1;
    EXPECT_FALSE(stoponly.complete());
}

// The arguments of each constructor differ from one another, so two swapped members would show.
TEST(EventRecords, ConstructorArgumentsLandInTheirMembers)
{
    KeyEvent key(-2, 1);
    EXPECT_EQ(key.sharps_, -2);
    EXPECT_EQ(key.minor_, 1);
    BarEvent bar(6, 8);
    // The denominator is kept as given, 8 and not the exponent 3 that a MIDI file stores.
    EXPECT_EQ(bar.numerator_, 6);
    EXPECT_EQ(bar.denominator_, 8);
    HeaderEvent header(480, 1, 17);
    EXPECT_EQ(header.unitsperbeat_, 480);
    EXPECT_EQ(header.format_, 1);
    EXPECT_EQ(header.trackcount_, 17);
    // The largest 24-bit value, so a member too narrow for a file's tempo would fail here.
    EXPECT_EQ(TempoEvent(16777215).msperbeat_, 16777215);
}
