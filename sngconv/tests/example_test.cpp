// The example shipped with the project converts to the tune it is: Ode to
// Joy with a bass line and drums, eight 4/4 measures at 120 beats per minute.
#include <gtest/gtest.h>

#include "conversionhelpers.h"

namespace {

using namespace convtest;

TEST(Example, ConvertsToTheTune)
{
    Bytes midi = testsupport::TempDir::read(TUNEPACK_EXAMPLE);
    ASSERT_FALSE(midi.empty()) << TUNEPACK_EXAMPLE;
    Converted c = convert(midi);
    ASSERT_EQ(c.status, 0) << c.messages;
    EXPECT_EQ(diagnostics(c.messages), "");
    EXPECT_TRUE(c.song.valid());
    EXPECT_EQ(passlines(c.messages),
              (Lines{"load midi channel 16  \r", "load midi channel 0  \r", "load midi channel 1  \r",
                     "load midi channel 9  \r"}));

    EXPECT_EQ(c.song.songs[0].settings.name, "Ode to Joy");
    EXPECT_EQ(c.song.songs[0].settings.tempo(), 120);
    const auto& channels = c.song.songs[0].settings.channels;
    EXPECT_EQ(channels[0].program, 73); // flute
    EXPECT_EQ(channels[0].volume, 100);
    EXPECT_EQ(channels[0].pan, 15);
    EXPECT_EQ(channels[1].program, 33); // bass
    EXPECT_EQ(channels[1].pan, 13);
    EXPECT_EQ(channels[9].program, 128);

    // The opening phrase: E E F G | G F E D | C C D E | E. D D.
    Lines keys;
    for (int measure = 0; measure < 4; ++measure)
        for (const std::string& e : measureevents(c.song, 0, measure))
            keys.push_back(e.substr(0, e.find(" velocity")));
    EXPECT_EQ(keys, (Lines{"@0 note E4 (64)", "@96 note E4 (64)", "@192 note F4 (65)", "@288 note G4 (67)",
                           "@0 note G4 (67)", "@96 note F4 (65)", "@192 note E4 (64)", "@288 note D4 (62)",
                           "@0 note C4 (60)", "@96 note C4 (60)", "@192 note D4 (62)", "@288 note E4 (64)",
                           "@0 note E4 (64)", "@144 note D4 (62)", "@192 note D4 (62)"}));
    for (int track : {0, 1, 9}) {
        EXPECT_EQ(meters(c.song, track), Lines(8, "4/4")) << track;
        EXPECT_EQ(c.song.songs[0].tracks[track].measures.size(), 8u) << track;
    }
    EXPECT_EQ(measureevents(c.song, 1, 0),
              (Lines{"@0 note C3 (48) velocity 88 length 180", "@192 note G3 (55) velocity 88 length 180"}));
    EXPECT_EQ(measureevents(c.song, 9, 0).size(), 12u) << "hi-hat on every eighth, kick and snare";
}

} // namespace
