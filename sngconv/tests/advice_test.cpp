// The notes: advice in plain words, with the numbers of small songs, and the
// report fields that carry the same facts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conversionhelpers.h"
#include "sngconv/advice.h"
#include "sngconv/songset.h"

namespace {

using namespace convtest;
using testsupport::TempDir;

constexpr std::uint32_t beat = 96;
constexpr std::uint32_t bar = 4 * beat;

// One note at the start of each of `bars` bars, after `conductor`'s tempos.
Bytes notesinbars(int bars, const Track& conductor)
{
    Track music;
    for (int b = 0; b < bars; ++b)
        music.noteon(b == 0 ? 0 : bar - beat, 0, 60, 100).noteoff(beat, 0, 60);
    return format1(96, conductor, {music.end()});
}

struct Outcome {
    std::string diagnostics;
    std::vector<sngconv::Report> reports;
};

// Converts `midi` as "tunepack [--continue] in.mid out.sng" would.
Outcome run(const Bytes& midi, bool continuelong = false)
{
    TempDir dir;
    const std::string in = dir.write("in.mid", midi);
    const std::string out = dir.file("out.sng");
    sngtest::CapturedMessages captured;
    Outcome r;
    if (continuelong)
        sngconv::convertset({in}, out.c_str(), true, captured.messages, {}, &r.reports);
    else
        sngconv::convert(in.c_str(), out.c_str(), captured.messages, {}, &r.reports);
    r.diagnostics = diagnostics(captured.text());
    return r;
}

TEST(Advice, ALongSongWithoutContinueSaysWhatIsLostAndWhereContinueKeepsIt)
{
    Outcome r = run(notesinbars(600, Track().end()));
    EXPECT_EQ(r.diagnostics, "warning: song is longer than 256 measures; later measures are not stored\n"
                             "note: 344 of 600 notes lie in bars 256 to 599 and are not stored; --continue keeps them "
                             "in songs 1 to 2\n");
    ASSERT_EQ(r.reports.size(), 1u);
    EXPECT_EQ(r.reports[0].continuenotes, 344u);
    EXPECT_EQ(r.reports[0].continueslots, (std::vector<int>{1, 2}));

    // Continued, nothing is lost and nothing needs saying.
    Outcome continued = run(notesinbars(600, Track().end()), true);
    EXPECT_NE(continued.diagnostics.find("warning: song is longer than 256 measures; it continues in songs 1 to 2\n"),
              std::string::npos);
    EXPECT_EQ(continued.diagnostics.find("note:"), std::string::npos) << continued.diagnostics;
    EXPECT_TRUE(continued.reports.at(0).continueslots.empty());
}

TEST(Advice, ContinueIsAdvisedAsFarAsTheSongFileHasSongsLeft)
{
    // 1000 bars would fill four songs; in a set, the inputs after the long
    // song keep a song each.
    TempDir dir;
    dir.write("long.mid", notesinbars(1000, Track().end()));
    dir.write("short.mid", notesinbars(1, Track().end()));
    const std::string lost = "note: 744 of 1000 notes lie in bars 256 to 999 and are not stored";
    struct Case {
        int inputs;
        std::string note;
    } cases[] = {
        {7, lost + "; --continue keeps them in songs 1 to 3\n"},
        {8, lost + "; --continue keeps 512 of them in songs 1 to 2\n"},
        {9, lost + "; --continue keeps 256 of them in song 1\n"},
        {10, lost + "\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> files{dir.file("long.mid")};
        files.resize(c.inputs, dir.file("short.mid"));
        sngtest::CapturedMessages captured;
        sngconv::convertset(files, dir.file("set.sng").c_str(), false, captured.messages);
        const std::string said = diagnostics(captured.text());
        EXPECT_NE(said.find("\nwarning: song is longer than 256 measures; later measures are not stored\n" + c.note +
                            "song 1: "),
                  std::string::npos)
            << c.inputs << " inputs\n" << said;
    }
}

TEST(Advice, SlowTemposPlayedAt40MakeTheSongShorter)
{
    // 20 bpm for two bars: 8 beats of 3 s in the MIDI file, of 1.5 s on the
    // instrument. Then 120 bpm to the end.
    Track conductor;
    conductor.tempo(0, 3000000).tempo(2 * bar, 500000).end();
    Outcome r = run(notesinbars(4, conductor));
    EXPECT_EQ(r.diagnostics, "note: tempos below 40 bpm are played at 40 (the song plays 12 s shorter)\n");
    ASSERT_EQ(r.reports.size(), 1u);
    EXPECT_EQ(r.reports[0].tempotime.slow, -12000000);
    EXPECT_EQ(r.reports[0].tempotime.fast, 0);
}

TEST(Advice, FastTemposPlayedAt240MakeTheSongLonger)
{
    // 600 bpm from bar 1 to the last note's end in bar 10: 37 beats of
    // 0.1 s in the MIDI file, of 0.25 s on the instrument.
    Track conductor;
    conductor.tempo(bar, 100000).end();
    Outcome r = run(notesinbars(11, conductor));
    EXPECT_EQ(r.diagnostics, "note: tempos above 240 bpm are played at 240 (the song plays 6 s longer)\n");
    EXPECT_EQ(r.reports.at(0).tempotime.fast, 37 * 150000);
}

TEST(Advice, ThePlayingTimeCountsTheBarsStored)
{
    // A slow passage after bar 256 plays only when the song is continued.
    Track conductor;
    conductor.tempo(300 * bar, 3000000).end();
    EXPECT_EQ(run(notesinbars(302, conductor)).diagnostics,
              "warning: song is longer than 256 measures; later measures are not stored\n"
              "note: 46 of 302 notes lie in bars 256 to 301 and are not stored; --continue keeps them in song 1\n");
    // Five beats of 3 s played in 1.5 s each.
    const std::string continued = run(notesinbars(302, conductor), true).diagnostics;
    EXPECT_EQ(continued.substr(continued.find(" (continued)\n")),
              " (continued)\nnote: tempos below 40 bpm are played at 40 (the song plays 8 s shorter)\n");
}

TEST(Advice, ADamagedFileSaysWhereTheSongEnds)
{
    Bytes midi = notesinbars(18, Track().end());
    midi.resize(midi.size() - 6); // inside the last note-off
    Outcome r = run(midi);
    EXPECT_EQ(r.diagnostics, "error: unexpected end of file\nnote: the file is damaged; the song ends in bar 17\n");
    ASSERT_EQ(r.reports.size(), 1u);
    EXPECT_TRUE(r.reports[0].counts.damaged);
    EXPECT_EQ(r.reports[0].barsneeded, 18);
}

// A song file larger than the instrument's 720 KB disk holds: 190,000 short
// notes on two channels, about 760 KB of track data.
TEST(Advice, ASongFileLargerThanA720KBDiskSaysSo)
{
    Track one, two;
    for (int i = 0; i < 95000; ++i) {
        one.noteon(0, 0, 40 + i % 40, 100).noteoff(1, 0, 40 + i % 40);
        two.noteon(0, 1, 50 + i % 30, 90).noteoff(1, 1, 50 + i % 30);
    }
    TempDir dir;
    const std::string in = dir.write("in.mid", format1(96, Track().end(), {one.end(), two.end()}));
    const std::string out = dir.file("out.sng");
    sngtest::CapturedMessages captured;
    sngconv::convert(in.c_str(), out.c_str(), captured.messages);
    const std::size_t size = TempDir::read(out).size();
    ASSERT_GT(size, 730112u);
    EXPECT_EQ(diagnostics(captured.text()), "note: " + sngconv::disknote(size) + "\n");

    EXPECT_EQ(sngconv::disknote(730112), "");
    EXPECT_EQ(sngconv::disknote(812345),
              "the song file has 812,345 bytes; a 720 KB disk holds 730,112: use a 1.44 MB disk or fewer songs");
    EXPECT_NE(sngconv::disknote(730113), "");
}

TEST(Advice, NothingToSayAboutACleanSong)
{
    Outcome r = run(notesinbars(8, Track().tempo(0, 600000).end()));
    EXPECT_EQ(r.diagnostics, "");
    EXPECT_TRUE(sngconv::advice(r.reports.at(0)).empty());

    // 300 bpm for one beat plays 0.05 s longer at 240: counted, not said. A
    // tempo of 0 (damage) has no playing time to compare with.
    Track conductor;
    conductor.tempo(0, 200000).tempo(beat, 0).tempo(2 * beat, 500000).end();
    r = run(notesinbars(2, conductor));
    EXPECT_EQ(r.diagnostics, "");
    EXPECT_EQ(r.reports.at(0).tempotime.fast, 50000);
    EXPECT_EQ(r.reports.at(0).tempotime.slow, 0);
}

} // namespace
