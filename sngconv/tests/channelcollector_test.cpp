// One loading pass on its own: the channels it marks, its tempo map, what it
// keeps after a failure.
#include <string>

#include <gtest/gtest.h>

#include "conversionhelpers.h"
#include "sngconv/channelcollector.h"

namespace {

using namespace convtest;
using sngconv::ChannelCollector;
using sngconv::SongImage;
using testsupport::TempDir;

Bytes threechannels()
{
    Track conductor;
    conductor.timesig(0, 3, 2).end();
    Track music;
    music.noteon(0, 2, 60, 100).noteoff(96, 2, 60).program(0, 5, 3).noteon(0, 15, 50, 90).noteoff(96, 15, 50).end();
    return format1(96, conductor, {music});
}

TEST(ChannelCollector, EveryPassMarksTheChannelsItIsOffered)
{
    TempDir dir;
    std::string midi = dir.write("in.mid", threechannels());
    for (int pass : {16, 2, 7}) {
        SongImage song;
        sngtest::CapturedMessages captured;
        ChannelCollector collector(midi.c_str(), song, pass, captured.messages);
        ASSERT_NE(collector.tempomap(), nullptr);
        EXPECT_EQ(collector.read(), 1);
        for (int c = 0; c < 16; ++c)
            EXPECT_EQ(collector.channelseen(c), c == 2 || c == 5 || c == 15 ? 1 : 0) << "pass " << pass << ", channel " << c;
        EXPECT_EQ(collector.channelseen(16), 0);
        EXPECT_EQ(collector.channelseen(-1), 0);
        // Only the pass's own channel is converted.
        for (int t = 0; t < 16; ++t)
            EXPECT_EQ(song.tracks_[t].measurecount(), t == pass && pass == 2 ? 1 : 0) << "pass " << pass << ", track " << t;
        EXPECT_EQ(captured.text(), "");
    }
}

TEST(ChannelCollector, StampsItsOwnTrackOnly)
{
    TempDir dir;
    std::string midi = dir.write("in.mid", threechannels());
    SongImage song;
    sngtest::CapturedMessages captured;
    song.tracks_[15].ensuremeasures(2); // measures another pass would stamp
    ChannelCollector collector(midi.c_str(), song, 2, captured.messages);
    collector.read();
    ASSERT_EQ(song.tracks_[2].measurecount(), 1);
    EXPECT_EQ(song.tracks_[2].measure(0)->timesig(), 18) << "3/4";
    EXPECT_EQ(song.tracks_[15].measure(0)->timesig(), 19) << "4/4 as created";
}

TEST(ChannelCollector, FileThatDoesNotOpen)
{
    TempDir dir;
    SongImage song;
    sngtest::CapturedMessages captured;
    ChannelCollector collector(dir.file("missing.mid").c_str(), song, 16, captured.messages);
    EXPECT_EQ(collector.tempomap(), nullptr);
    EXPECT_EQ(collector.read(), 0);
    EXPECT_FALSE(collector.salvaged());
}

// Runs out of memory while the second event is converted.
class Starving : public ChannelCollector {
public:
    using ChannelCollector::ChannelCollector;
    int takeevent(seqstore::MidiEvent* event) override
    {
        int result = ChannelCollector::takeevent(event);
        if (++events_ == 2)
            outofmemory();
        return result;
    }

private:
    int events_ = 0;
};

TEST(ChannelCollector, OutOfMemoryStopsThePassWithoutSalvage)
{
    TempDir dir;
    Track conductor;
    conductor.end();
    Track music;
    for (int i = 0; i < 4; ++i)
        music.noteon(0, 0, 60 + i, 100).noteoff(96, 0, 60 + i);
    std::string midi = dir.write("in.mid", format1(96, conductor, {music.end()}));
    SongImage song;
    sngtest::CapturedMessages captured;
    Starving collector(midi.c_str(), song, 0, captured.messages);
    EXPECT_EQ(collector.read(), 0);
    EXPECT_FALSE(collector.salvaged());
    EXPECT_EQ(captured.text(), "error: out of memory\n");
    EXPECT_TRUE(captured.messages.haderror());
}

TEST(ChannelCollector, SkippedPassSaysNothing)
{
    TempDir dir;
    std::string midi = dir.write("in.mid", threechannels());
    SongImage song;
    sngtest::CapturedMessages captured;
    EXPECT_EQ(sngconv::loadchannel(song, midi.c_str(), 3, captured.messages), 1);
    EXPECT_EQ(captured.text(), "");
    EXPECT_EQ(sngconv::loadchannel(song, midi.c_str(), 16, captured.messages), 1);
    EXPECT_EQ(captured.text(), "load midi channel 16  \r");
    EXPECT_EQ(song.channelused_[2], 1);
    EXPECT_EQ(song.channelused_[3], 0);
}

} // namespace
