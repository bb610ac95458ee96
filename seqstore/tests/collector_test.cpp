// The collector: which records it makes, and when and in what order it hands
// them on. Files are assembled with the SMF builder and read for real.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "recorder.h"
#include "testsupport/wasmskip.h"

using namespace seqtest;
using testsupport::Bytes;
using testsupport::Smf;
using testsupport::Track;
using Log = std::vector<std::string>;

namespace {

Bytes song(const Track& t) { return Smf(0, 96).track(t).bytes(); }
Bytes song(const Track& a, const Track& b) { return Smf(1, 96).track(a).track(b).bytes(); }

struct Case {
    const char* what;
    Bytes midi;
    Log expected;
};

void runcases(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(collect(c.midi), c.expected) << c.what;
}

} // namespace

TEST(Collector, HandsOnInReadingOrderOnceComplete)
{
    runcases({
        {"notes that never overlap go at their note-offs; the header waits for the first",
         song(Track().noteon(0, 0, 60, 100).noteoff(96, 0, 60).noteon(0, 0, 62, 90).noteoff(48, 0, 62, 64).end()),
         {"begin", "H 96/0/1 @96", "N c1 k60 v100 t1 0-96 @96", "N c1 k62 v90 t1 96-144 @144", "end"}},
        {"a program change behind an open note waits for it",
         song(Track().noteon(0, 0, 60, 100).program(10, 0, 5).noteoff(86, 0, 60).end()),
         {"begin", "H 96/0/1 @96", "N c1 k60 v100 t1 0-96 @96", "P c1 5 t1 10 @96", "end"}},
        {"with no note open, a program change waits for the next note-off, still in order",
         song(Track().program(0, 1, 7).noteon(10, 1, 60, 100).noteoff(10, 1, 60).end()),
         {"begin", "H 96/0/1 @20", "P c2 7 t1 0 @20", "N c2 k60 v100 t1 10-20 @20", "end"}},
        {"events after the last note wait for the end of the file",
         song(Track().noteon(0, 0, 60, 1).noteoff(10, 0, 60).program(10, 0, 3).end(5)),
         {"begin", "H 96/0/1 @10", "N c1 k60 v1 t1 0-10 @10", "P c1 3 t1 20 @25", "end"}},
        {"same key twice: the first note-off stops the earlier note",
         song(Track().noteon(0, 0, 60, 100).noteon(10, 0, 60, 50).noteoff(10, 0, 60).noteoff(10, 0, 60).end()),
         {"begin", "H 96/0/1 @20", "N c1 k60 v100 t1 0-20 @20", "N c1 k60 v50 t1 10-30 @30", "end"}},
        {"same key twice at one time: the first note-off stops the one added last",
         song(Track().noteon(0, 0, 60, 100).noteon(0, 0, 60, 50).noteoff(10, 0, 60).noteoff(10, 0, 60).end()),
         {"begin", "H 96/0/1 @10", "N c1 k60 v100 t1 0-20 @20", "N c1 k60 v50 t1 0-10 @20", "end"}},
        {"a note-on with velocity 0 stops a note",
         song(Track().noteon(0, 3, 64, 80).noteon(24, 3, 64, 0).end()),
         {"begin", "H 96/0/1 @24", "N c4 k64 v80 t1 0-24 @24", "end"}},
        {"other channels and keys are not stopped",
         song(Track().noteon(0, 0, 60, 1).noteoff(10, 1, 60).noteoff(0, 0, 61).noteoff(0, 0, 60).end()),
         {"unmatched k60 10", "unmatched k61 10", "begin", "H 96/0/1 @10", "N c1 k60 v1 t1 0-10 @10", "end"}},
        {"a note-off stops a note of its own track before an equal one of another track",
         // Time 0: track 1's note, then track 2's (tracks in index order).
         song(Track().noteon(0, 0, 60, 1).noteoff(10, 0, 60).end(), Track().noteon(0, 0, 60, 2).noteoff(20, 0, 60).end()),
         {"begin", "H 96/1/2 @10", "N c1 k60 v1 t1 0-10 @10", "N c1 k60 v2 t2 0-20 @20", "end"}},
        {"without an open note of its own track, a note-off stops another track's note",
         song(Track().noteon(0, 0, 60, 1).end(), Track().noteoff(10, 0, 60).end()),
         {"begin", "H 96/1/2 @10", "N c1 k60 v1 t1 0-10 @10", "end"}},
    });
}

TEST(Collector, NotesNeverStoppedEndAtTheLastEvent)
{
    runcases({
        {"an open note holds back everything after it; stopped at the end time",
         song(Track()
                  .noteon(0, 0, 60, 100)
                  .noteon(10, 0, 62, 90)
                  .noteoff(10, 0, 62)
                  .program(10, 0, 1)
                  .end(30)),
         {"begin", "H 96/0/1 @20", "unstopped", "N c1 k60 v100 t1 0-60 @60", "N c1 k62 v90 t1 10-20 @60",
          "P c1 1 t1 30 @60", "end"}},
        {"the end time is the last event of all tracks",
         song(Track().noteon(0, 0, 60, 1).end(5), Track().end(200)),
         {"begin", "H 96/1/2 @200", "unstopped", "N c1 k60 v1 t1 0-200 @200", "end"}},
    });
}

TEST(Collector, AFileWithoutEventsStillHandsOnItsHeader)
{
    runcases({
        {"one empty track", song(Track().end()), {"begin", "H 96/0/1 @0", "end"}},
        {"a track chunk of length 0", Smf(1, 480).track(Track()).bytes(), {"begin", "H 480/1/1 @0", "end"}},
    });
}

TEST(Collector, MakesOneRecordPerCallback)
{
    // Channel events carry channel + 1; meta events channel 0.
    Track t;
    t.tempo(0, 500000)
        .timesig(0, 6, 3)
        .keysig(0, -2, 1)
        .trackname(0, "Intro")
        .text(0, 9, std::string("ab\0cd", 5))
        .control(0, 15, 7, 100)
        .control(0, 15, 64, 127) // a named controller reaches control() too
        .pitchbend(0, 2, 8192)
        .pitchbend(0, 2, 0)
        .pitchbend(0, 2, 16383)
        .polyaftertouch(0, 4, 60, 33)
        .aftertouch(0, 4, 44)
        .program(0, 9, 0)
        // A pitch-bend range: three control changes.
        .control(0, 0, 101, 0)
        .control(0, 0, 100, 0)
        .control(0, 0, 6, 12)
        .end();
    EXPECT_EQ(collect(song(t)), (Log{"begin", "H 96/0/1 @0", "T 500000 t1 0 @0", "B 6/8 t1 0 @0",
                                     "k -2 1 t1 0 @0", "t 3 'Intro' t1 0 @0", "t 9 'ab' t1 0 @0",
                                     "C c16 7=100 t1 0 @0", "C c16 64=127 t1 0 @0", "p c3 0 t1 0 @0",
                                     "p c3 -8192 t1 0 @0", "p c3 8191 t1 0 @0", "A c5 k60 33 t1 0 @0",
                                     "a c5 44 t1 0 @0", "P c10 0 t1 0 @0", "C c1 101=0 t1 0 @0",
                                     "C c1 100=0 t1 0 @0", "C c1 6=12 t1 0 @0", "end"}));
}

TEST(Collector, FilterCollectsOnlyItsTypes)
{
    const Bytes midi = song(Track().tempo(0, 400000).noteon(0, 0, 60, 1).program(5, 0, 2).noteoff(5, 0, 60).end());
    EXPECT_EQ(collect(midi, "N"), (Log{"begin", "N c1 k60 v1 t1 0-10 @10", "end"}));
    EXPECT_EQ(collect(midi, "TP"), (Log{"begin", "T 400000 t1 0 @10", "P c1 2 t1 5 @10", "end"}));
    // Without notes in the filter a note-off is not even looked at.
    EXPECT_EQ(collect(song(Track().noteoff(0, 0, 60).end()), "P"), (Log{"end"}));
}

TEST(Collector, DefaultWarnings)
{
    TESTSUPPORT_SKIP_UNDER_WASM(stderrcapture);
    testsupport::TempDir dir;
    const std::string name = dir.write(
        "w.mid", song(Track().noteoff(0, 0, 60).noteon(0, 0, 61, 1).noteon(0, 0, 62, 1).noteon(0, 0, 62, 0).end()));
    seqstore::EventCollector plain(name.c_str());
    testing::internal::CaptureStderr();
    EXPECT_EQ(plain.read(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning: stopped note that was not started\n"
              "Warning: 1 notes were not stopped:\n");
    EXPECT_EQ(plain.delivered(), 3u); // header and the two notes
    EXPECT_TRUE((plain.pendingcount() == 0));
}

TEST(Collector, KeepsEveryEventBehindANoteOpenToTheEnd)
{
    // Far more records than a fixed 15,900-record list could have held.
    Track t;
    t.noteon(0, 0, 30, 1);
    for (int i = 0; i < 10000; ++i)
        t.noteon(1, 1, 60 + i % 12, 100).noteoff(1, 1, 60 + i % 12);
    t.end();
    const Log log = collect(song(t));
    ASSERT_EQ(log.size(), 10000u + 5);
    EXPECT_EQ(log[1], "H 96/0/1 @2"); // handed on at the first note-off
    EXPECT_EQ(log[2], "unstopped");
    EXPECT_EQ(log[3], "N c1 k30 v1 t1 0-20000 @20000");
    EXPECT_EQ(log[4], "N c2 k60 v100 t1 1-2 @20000");
    EXPECT_EQ(log[log.size() - 2], "N c2 k63 v100 t1 19999-20000 @20000");
}

// Each channel waits only for its own open notes; within a channel, and
// among the events without one, the order is that of reading.
TEST(Collector, PerChannelHoldingWaitsForTheChannelsOwnNotes)
{
    const Track held = Track().noteon(0, 0, 30, 1).program(5, 0, 9).noteon(0, 1, 60, 100).control(0, 1, 7, 90)
                           .tempo(10, 400000).noteoff(5, 1, 60).program(0, 1, 4).noteoff(80, 0, 30).end();
    struct PerChannelCase {
        const char* what;
        Bytes midi;
        Log expected;
    } cases[] = {
        {"a note held on channel 1 holds back channel 1 only; the tempo and the header go at once",
         song(held),
         {"begin", "H 96/0/1 @0", "T 400000 t1 15 @15", "N c2 k60 v100 t1 5-20 @20", "C c2 7=90 t1 5 @20",
          "P c2 4 t1 20 @20", "N c1 k30 v1 t1 0-100 @100", "P c1 9 t1 5 @100", "end"}},
        {"notes that never overlap go at their note-offs, other events at once",
         song(Track().program(0, 2, 7).noteon(10, 2, 60, 100).noteoff(10, 2, 60).control(0, 2, 10, 3).end()),
         {"begin", "H 96/0/1 @0", "P c3 7 t1 0 @0", "N c3 k60 v100 t1 10-20 @20", "C c3 10=3 t1 20 @20", "end"}},
        {"a note never stopped holds its channel to the end, not the others",
         song(Track().noteon(0, 0, 60, 1).program(10, 0, 3).program(0, 4, 8).end(5)),
         {"begin", "H 96/0/1 @0", "P c5 8 t1 10 @10", "unstopped", "N c1 k60 v1 t1 0-15 @15", "P c1 3 t1 10 @15",
          "end"}},
        {"a note-off that stops nothing is the receiver's, on any channel",
         song(Track().noteon(0, 0, 60, 1).noteoff(10, 3, 61).noteoff(0, 0, 60).end()),
         {"begin", "H 96/0/1 @0", "unmatched k61 10", "N c1 k60 v1 t1 0-10 @10", "end"}},
    };
    for (const PerChannelCase& c : cases)
        EXPECT_EQ(collect(c.midi, nullptr, Holding::perchannel), c.expected) << c.what;
}

namespace {

// The records of a log, channel by channel ("c1".."c16", "-" for none), each
// without the time it was handed on at; the receiver's other calls left out.
std::vector<std::pair<std::string, std::string>> bychannel(const Log& log)
{
    std::vector<std::pair<std::string, std::string>> records;
    for (const std::string& line : log) {
        if (line.size() < 2 || line[1] != ' ' || line == "read failed")
            continue; // begin, end, unmatched, unstopped
        const std::string record = line.substr(0, line.rfind(" @"));
        const std::size_t c = record.find(" c");
        const std::string channel = c == std::string::npos ? "-" : record.substr(c + 1, record.find(' ', c + 1) - c - 1);
        records.emplace_back(channel, record);
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return records;
}

} // namespace

// What a receiver that handles each channel on its own sees does not change
// with the holding: the same records, in the same order within each channel
// and among the events without one; only when they come differs. (A reading
// that fails hands on more with per-channel holding before the failure: the
// converter hands on everything pending then, and the corpus comparison
// holds damaged files too.)
TEST(Collector, PerChannelHoldingKeepsEachChannelsRecordsAndOrder)
{
    const struct {
        const char* what;
        Bytes midi;
    } cases[] = {
        {"a note held through the song on channel 1 while others play",
         song(Track().noteon(0, 0, 30, 1).program(5, 1, 9).noteon(0, 1, 60, 100).control(0, 2, 7, 90).tempo(10, 400000)
                  .noteoff(5, 1, 60).pitchbend(0, 2, 100).noteon(0, 3, 40, 5).noteoff(7, 3, 40).program(0, 0, 4)
                  .noteoff(80, 0, 30).end())},
        {"two tracks whose notes overlap across channels, same keys on different channels",
         song(Track().noteon(0, 0, 60, 1).noteon(3, 1, 60, 2).noteoff(10, 0, 60).aftertouch(0, 1, 9).noteoff(1, 1, 60)
                  .end(),
              Track().tempo(0, 500000).noteon(2, 0, 60, 3).polyaftertouch(4, 0, 60, 7).noteoff(20, 0, 60).end())},
        {"notes never stopped on two channels, events after them on a third",
         song(Track().noteon(0, 0, 60, 1).noteon(0, 5, 61, 1).program(10, 0, 3).program(0, 4, 8).control(3, 5, 1, 2)
                  .end(5))},
    };
    for (const auto& c : cases) {
        const Log all = collect(c.midi);
        const Log perchannel = collect(c.midi, nullptr, Holding::perchannel);
        EXPECT_EQ(bychannel(perchannel), bychannel(all)) << c.what;
        EXPECT_FALSE(bychannel(all).empty()) << c.what;
        // Begun, ended and failed alike.
        EXPECT_EQ(perchannel.front(), all.front()) << c.what;
        EXPECT_EQ(perchannel.back(), all.back()) << c.what;
    }
}

namespace {

// Hands on and discards everything at unstoppednotes(), open notes too, as a
// receiver that converts notes without a stop does.
class TakesAllAtTheEnd : public Recorder {
public:
    using Recorder::Recorder;
    void unstoppednotes() override
    {
        log.push_back("unstopped");
        while (MidiEvent* e = firstpending()) {
            deliver(e);
            discard(e);
        }
    }
};

} // namespace

TEST(Collector, AReceiverMayTakeOpenNotesItself)
{
    testsupport::TempDir dir;
    const std::string name =
        dir.write("o.mid", song(Track().noteon(0, 0, 60, 1).noteon(0, 0, 61, 1).noteoff(10, 0, 61).end(5)));
    TakesAllAtTheEnd r(name.c_str());
    ASSERT_EQ(r.read(), 1);
    EXPECT_EQ(r.log, (Log{"begin", "H 96/0/1 @10", "unstopped", "N c1 k60 v1 t1 0-open @15",
                          "N c1 k61 v1 t1 0-10 @15", "end"}));
}

TEST(Collector, DeliverCountsAndBeginsOnce)
{
    testsupport::TempDir dir;
    const std::string name = dir.write("d.mid", song(Track().end()));
    Recorder r(name.c_str());
    seqstore::ProgramEvent p;
    EXPECT_EQ(r.deliver(nullptr), 0);
    EXPECT_EQ(r.deliver(&p), 1);
    EXPECT_EQ(r.delivered(), 2u);
    EXPECT_EQ(r.log, (Log{"begin", "P 0 t0 0 @0"}));
    r.discard(&p); // not pending: left alone
}

TEST(Collector, AFileThatCannotBeReadHandsNothingOn)
{
    EXPECT_EQ(collect(Bytes{'n', 'o', 'n', 'e'}), (Log{"read failed"}));
    // Cut in the middle of the note-off: the note is never handed on.
    Bytes cut = song(Track().program(0, 0, 1).noteon(0, 0, 60, 1).noteoff(10, 0, 60).end());
    cut.resize(cut.size() - 5);
    EXPECT_EQ(collect(cut), (Log{"read failed"}));
}
