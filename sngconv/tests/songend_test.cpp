// Where a song ends, found before it is converted: the quick walk of each
// track's bytes vouches only for files whose reading it can foretell, and
// then the reading's end lies between its bounds.
#include <gtest/gtest.h>

#include "conversionhelpers.h"
#include "platform/fileio.h"
#include "sngconv/songend.h"

namespace {

using namespace convtest;

TEST(SongEnd, TheQuickWalkVouchesOnlyForWhatTheReadingTells)
{
    // 286 such deltas reach 4290000000, which still fits 32 bits; the 287th makes 4305000000, past
    // 4294967295. The loop adds 299 of them.
    const std::uint32_t late = 15000000; // 500 beats at 30000 units per beat
    Track past;                            // 287 of them pass the largest time
    for (int i = 0; i < 300; ++i)
        past.noteon(i == 0 ? 0 : late, 0, 60, 100).noteoff(0, 0, 60);
    // Notes in running status, every other one stopping the one before.
    Track run;
    run.noteon(0, 0, 60, 100);
    // Odd steps start note 60 + i and the even step after it stops the same note: i = 1 starts 61
    // at time 10, i = 2 stops 59 + 2 = 61 at time 20. The last pair starts 79 at 190 and stops it
    // at 200, which gives the bounds 190 and 200 in the table.
    for (int i = 1; i <= 20; ++i)
        run.running(10, {i % 2 ? 60 + i : 59 + i, i % 2 ? 100 : 0});
    Track badrun(run);
    // The velocity 0x80 is 128, one past the largest data byte. Two good events follow it, so the
    // walk has to notice it inside the run and not at the track's end.
    badrun.running(10, {50, 0x80}).running(10, {51, 100}).running(10, {51, 0});
    struct Case {
        const char* what;
        Track music;
        int unitsperbeat;
        bool sure;
        // In the first case the events fall at 0, 100, 400 and 450: the last note-off gives the
        // latest end, the note-on before it the earliest. The 7 units before the end event do not
        // count. Where a tempo change comes last, at 5 + 20 = 25, both bounds are 25.
        std::uint32_t latest, earliest; // when sure
    } cases[] = {
        {"deltas of one byte and of two", Track().noteon(0, 0, 60, 100).noteoff(100, 0, 60).noteon(300, 0, 62, 90).noteoff(50, 0, 62).end(7),
         96, true, 450, 400},
        {"a note-on of velocity 0 stops a note, a program counts",
         Track().program(10, 0, 5).noteon(0, 0, 60, 100).noteon(10, 0, 60, 0).end(), 96, true, 20, 10},
        {"running status", Track().noteon(0, 0, 60, 100).running(5, {61, 100}).running(5, {61, 0}).end(), 96, true, 10, 5},
        {"a run of running status", Track(run).end(), 96, true, 200, 190},
        {"a data byte past 127 in a run of running status", Track(badrun).end(), 96, false, 0, 0},
        {"a tempo change counts", Track().noteon(0, 0, 60, 100).noteoff(5, 0, 60).tempo(20, 400000).end(), 96, true, 25, 25},
        {"a track ending with its last note", Track().noteon(0, 0, 60, 100).noteoff(8, 0, 60), 96, true, 8, 0},
        {"the last event cut short", Track().noteon(0, 0, 60, 100).noteoff(10, 0, 60).raw({0, 0x90, 60}), 96, false, 0, 0},
        {"a data byte past 127 in the last event", Track().noteon(0, 0, 60, 100).event(10, {0x80, 60, 0x80}).end(), 96, false, 0, 0},
        {"a data byte past 127 among many notes",
         Track().noteon(0, 0, 60, 100).event(10, {0x80, 0x80, 0}).noteon(0, 0, 60, 100).noteoff(10, 0, 60).end(), 96, false, 0, 0},
        {"running status without a status before it", Track().running(0, {60, 100}).noteoff(10, 0, 60).end(), 96, false, 0, 0},
        {"a delta time of five bytes", Track().noteon(0, 0, 60, 100).raw({0x81, 0x80, 0x80, 0x80, 0x00}).raw({0x80, 60, 0}).end(),
         96, false, 0, 0},
        {"system exclusive", Track().sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}).noteon(0, 0, 60, 100).noteoff(10, 0, 60).end(), 96,
         false, 0, 0},
        {"a pause the reading takes for damage", Track().tempo(0, 1000000).noteon(0, 0, 60, 100).noteoff(400000, 0, 60).end(), 96,
         false, 0, 0},
        {"times past the largest", Track(past).end(), 30000, false, 0, 0},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        // The music is always the second track, beside a conductor track whose events lie at time
        // 0 and so cannot move the bounds.
        const std::string midi = dir.write("in.mid", format1(c.unitsperbeat, Track().timesig(0, 2, 2).end(), {c.music}));
        platform::FilePtr file = platform::openfile(midi.c_str(), "rb");
        ASSERT_TRUE(file);
        smfkit::FileImage image;
        ASSERT_EQ(image.load(file.get()), smfkit::FileImage::Load::ok);
        const sngconv::SongEndBounds b = sngconv::findsongendbounds(image);
        EXPECT_EQ(b.sure, c.sure) << c.what;
        // The zeros in the table's unsure cases are fillers, not bounds, so there is nothing to
        // compare. A disagreement about sure has already been reported above.
        if (!b.sure || !c.sure)
            continue;
        EXPECT_TRUE(b.any && b.hasearliest) << c.what;
        EXPECT_EQ(b.latest, c.latest) << c.what;
        EXPECT_EQ(b.earliest, c.earliest) << c.what;
        // The full reading is held against the bounds of the quick walk. Both ends are inclusive,
        // so with equal bounds the end must match exactly.
        const sngconv::SongEnd end = sngconv::findsongend(image);
        ASSERT_TRUE(end.found) << c.what;
        EXPECT_LE(end.time, b.latest) << c.what;
        EXPECT_GE(end.time, b.earliest) << c.what;
    }
}

} // namespace
