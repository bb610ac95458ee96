// The reading that converts, on its own: the channels it marks, the tracks
// it fills and stamps, what it keeps after a failure; and loadsong's lines.
#include <string>

#include <gtest/gtest.h>

#include "conversionhelpers.h"
#include "platform/fileio.h"
#include "sngconv/channelcollector.h"
#include "sngconv/loadsong.h"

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

// A MIDI file written out and read into memory as loadsong reads it, a
// song and the messages, with the bars laid out (or not) as loadsong does.
struct Reading {
    explicit Reading(const Bytes& bytes, bool planned = true) : midi(dir.write("in.mid", bytes))
    {
        platform::FilePtr file = platform::openfile(midi.c_str(), "rb");
        EXPECT_TRUE(file);
        if (file) {
            EXPECT_EQ(image.load(file.get()), smfkit::FileImage::Load::ok);
        }
        if (planned)
            sngconv::planbars(song, image, midi.c_str(), captured.messages);
    }

    TempDir dir;
    std::string midi;
    smfkit::FileImage image;
    SongImage song;
    sngtest::CapturedMessages captured;
};

TEST(ChannelCollector, OneReadingConvertsEveryChannelOnItsTrackAndMarksIt)
{
    Reading r(threechannels());
    ChannelCollector collector(r.image, r.midi.c_str(), r.song, r.captured.messages);
    EXPECT_EQ(collector.read(), 1);
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(collector.channelseen(c), c == 2 || c == 5 || c == 15 ? 1 : 0) << "channel " << c;
    EXPECT_EQ(collector.channelseen(16), 0);
    EXPECT_EQ(collector.channelseen(-1), 0);
    for (int t = 0; t < 17; ++t)
        EXPECT_EQ(r.song.tracks_[t].measurecount(), t == 2 || t == 5 || t == 15 ? 1 : 0) << "track " << t;
    EXPECT_EQ(r.captured.text(), "");
}

TEST(ChannelCollector, StampsEveryBarOfEveryTrack)
{
    Reading r(threechannels());
    r.song.tracks_[7].ensuremeasures(2); // measures of a track the file does not fill
    ChannelCollector collector(r.image, r.midi.c_str(), r.song, r.captured.messages);
    collector.read();
    ASSERT_EQ(r.song.tracks_[2].measurecount(), 1);
    EXPECT_EQ(r.song.tracks_[2].measure(0)->timesig(), 18) << "3/4";
    EXPECT_EQ(r.song.tracks_[15].measure(0)->timesig(), 18) << "3/4";
    EXPECT_EQ(r.song.tracks_[7].measure(1)->timesig(), 18) << "3/4";
}

TEST(ChannelCollector, WithoutBarsNothingIsPlaced)
{
    Reading r(threechannels(), false);
    ChannelCollector collector(r.image, r.midi.c_str(), r.song, r.captured.messages);
    EXPECT_EQ(collector.read(), 1);
    EXPECT_EQ(collector.channelseen(2), 1);
    for (int t = 0; t < 17; ++t)
        EXPECT_EQ(r.song.tracks_[t].measurecount(), 0) << "track " << t;
}

// Runs out of memory while the second note is converted.
class Starving : public ChannelCollector {
public:
    using ChannelCollector::ChannelCollector;
    void noteon(int channel, int key, int velocity) override
    {
        ChannelCollector::noteon(channel, key, velocity);
        if (++events_ == 2)
            outofmemory();
    }

private:
    int events_ = 0;
};

TEST(ChannelCollector, OutOfMemoryStopsTheReadingWithoutSalvage)
{
    Track conductor;
    conductor.end();
    Track music;
    for (int i = 0; i < 4; ++i)
        music.noteon(0, 0, 60 + i, 100).noteoff(96, 0, 60 + i);
    Reading r(format1(96, conductor, {music.end()}));
    Starving collector(r.image, r.midi.c_str(), r.song, r.captured.messages);
    EXPECT_EQ(collector.read(), 0);
    EXPECT_FALSE(collector.salvaged());
    EXPECT_EQ(r.captured.text(), "error: out of memory\n");
    EXPECT_TRUE(r.captured.messages.haderror());
}

// Notes whether the first bar of track 2 has left memory by the time a
// note of bar 30 or later of MIDI channel 3 is converted.
class Watching : public ChannelCollector {
public:
    Watching(const smfkit::FileImage& image, const char* midfile, SongImage& song, messages::Messages& messages)
        : ChannelCollector(image, midfile, song, messages), watched_(song)
    {
    }
    void noteon(int channel, int key, int velocity) override
    {
        ChannelCollector::noteon(channel, key, velocity);
        if (channel == 2 && gettime() >= 30 * 4 * 96 && !seen) {
            seen = true;
            firstbargone = !watched_.tracks_[2].measure(0)->inmemory() && watched_.tracks_[2].measure(0)->swapoffset() >= 0;
        }
    }
    bool seen = false;
    bool firstbargone = false;

private:
    SongImage& watched_;
};

TEST(ChannelCollector, BarsThatAreDoneLeaveMemoryDuringTheReading)
{
    // 40 bars of quarter notes on channel 3, under a note on channel 6
    // held from the first bar to the last, which holds back nothing of
    // channel 3.
    Track conductor;
    conductor.end();
    Track music;
    music.noteon(0, 5, 40, 100);
    for (int i = 0; i < 160; ++i)
        music.noteon(0, 2, 60, 100).noteoff(96, 2, 60);
    music.noteoff(0, 5, 40);
    Reading r(format1(96, conductor, {music.end()}));
    Watching collector(r.image, r.midi.c_str(), r.song, r.captured.messages);
    EXPECT_EQ(collector.read(), 1);
    EXPECT_TRUE(collector.seen);
    EXPECT_TRUE(collector.firstbargone);
    EXPECT_EQ(r.song.tracks_[2].measurecount(), 40);
}

// The lines of a conversion that read the file for the song-wide events and
// then once for each channel in use.
TEST(LoadSong, ProgressLinesNameTheSongWideEventsThenEachChannelInUse)
{
    TempDir dir;
    const Bytes whole = threechannels();
    struct Case {
        const char* what;
        Bytes midi;
        const char* lines;
    } cases[] = {
        {"channels 3, 6 and 16", threechannels(),
         "load midi channel 16  \rload midi channel 2  \rload midi channel 5  \rload midi channel 15  \r"},
        {"no channel events", format1(96, Track().tempo(0, 400000).end(), {}), "load midi channel 16  \r"},
        {"cut inside a note: its channel is still in use, after the error",
         Bytes(whole.begin(), whole.end() - 12),
         "load midi channel 16  \rerror: unexpected end of file\nload midi channel 2  \rload midi channel 5  \r"},
    };
    for (const Case& c : cases) {
        std::string midi = dir.write("in.mid", c.midi);
        SongImage song;
        sngtest::CapturedMessages captured;
        EXPECT_TRUE(sngconv::loadsong(song, midi.c_str(), captured.messages)) << c.what;
        EXPECT_EQ(captured.text(), c.lines) << c.what;
    }
}

TEST(LoadSong, AFileThatCannotBeOpenedIsRefusedBeforeAnyLine)
{
    TempDir dir;
    const std::string missing = dir.file("missing.mid");
    SongImage song;
    sngtest::CapturedMessages captured;
    EXPECT_FALSE(sngconv::loadsong(song, missing.c_str(), captured.messages));
    EXPECT_EQ(captured.text(), "error: cannot open " + missing + ": No such file or directory\n");
}

} // namespace
