// tunepack --report and --report=json on assembled MIDI files in which every
// count is known, through the real program; the JSON is parsed strictly.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fileio.h"
#include "testsupport/json.h"
#include "programs.h"
#include "testsupport/process.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"

namespace {

using testsupport::Bytes;
using testsupport::Json;
using testsupport::Ran;
using testsupport::Smf;
using testsupport::TempDir;
using testsupport::Track;

constexpr int bar = 384; // units of a 4/4 measure at 96 per beat

using apptests::tunepack;

// Everything the song file cannot hold, each a known number of times: 2
// system exclusive messages, 4 texts (a copyright, a marker, a second
// track's name, a lyric; the first track's name names the song), 2 key
// signatures, 2 other meta events (sequencer-specific, port), 2 tempos
// outside 40..240 (300 at the start, 30 in bar 1), 2 data values above 127
// (a velocity 200, a volume 255). Notes: 4 note-ons, 4 note-offs of which
// one stops nothing, one note never stopped; all 4 notes stored.
Bytes everykind()
{
    Track conductor;
    conductor.trackname(0, "Counts")
        .text(0, 2, "(c) 2026")
        .tempo(0, 200000)
        .timesig(0, 4, 2)
        .keysig(0, 1, 0)
        .meta(0, 0x7F, {0x00, 0x20, 0x01})
        .meta(0, 0x21, {0x00})
        .sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})
        .text(bar, 6, "Verse")
        .tempo(0, 2000000)
        .keysig(0, 0xFF, 1)
        .end();
    Track piano;
    piano.trackname(0, "Piano")
        .text(0, 5, "la")
        .noteon(0, 0, 60, 100)
        .noteoff(96, 0, 60)
        .noteon(0, 0, 62, 100)
        .noteoff(96, 0, 62)
        .noteoff(0, 0, 70)
        .event(0, {0x90, 64, 0xC8})
        .noteoff(96, 0, 64)
        .event(0, {0xB0, 7, 0xFF})
        .sysex(0, {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7})
        .noteon(0, 0, 72, 90)
        .end(96);
    return Smf(1, 96).track(conductor).track(piano).bytes();
}

// Notes in bar 0 and in bar 300 of a 4/4 song: the second is past the 256
// bars a song stores.
Bytes toolong()
{
    Track t;
    t.timesig(0, 4, 2).noteon(0, 0, 60, 100).noteoff(96, 0, 60).noteon(300 * bar - 96, 0, 62, 100).noteoff(96, 0, 62).end();
    return Smf(0, 96).track(t).bytes();
}

// A note behind a pause longer than the 32767 measures a track can count
// (a fast tempo from the second unit on keeps the pause short enough to be
// read): it is dropped, and the song still needs its bar.
Bytes farnote()
{
    Track t;
    t.timesig(0, 4, 2).tempo(1, 1).noteon(0, 0, 60, 100).noteoff(96, 0, 60).noteon(40000 * bar, 0, 62, 100)
        .noteoff(96, 0, 62).end();
    return Smf(0, 96).track(t).bytes();
}

// A 4/4 measure cut after 100 units by a 3/4: one measure of no whole
// number of sixteenths; then 3/4 bars.
Bytes roundedmeasure()
{
    Track t;
    t.timesig(0, 4, 2).noteon(0, 0, 60, 100).timesig(100, 3, 2).noteoff(0, 0, 60).noteon(2 * 288, 0, 62, 100)
        .noteoff(96, 0, 62).end();
    return Smf(0, 96).track(t).bytes();
}

// 300 measures of 1/4: grouped four to a 4/4 bar.
Bytes shortmeasures()
{
    Track t;
    t.timesig(0, 1, 2).noteon(0, 0, 60, 100).noteoff(96, 0, 60).noteon(298 * 96, 0, 62, 100).noteoff(96, 0, 62).end();
    return Smf(0, 96).track(t).bytes();
}

Json parsed(const std::string& text)
{
    Json j;
    EXPECT_TRUE(testsupport::JsonParser(text).parse(j)) << text;
    return j;
}

using Counts = std::map<std::string, double>;

Counts counts(const Json& group)
{
    Counts c;
    for (const std::string& field : group.order)
        c[field] = group[field].n;
    return c;
}

} // namespace

TEST(Report, EveryCountOfAFileThatHasThemAll)
{
    TempDir dir;
    dir.write("every.mid", everykind());
    Ran r = tunepack(dir, {"--report=json", "-q", "every.mid", "every.sng"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.back(), '\n');
    const Json j = parsed(r.out);
    EXPECT_EQ(j["input"].s, "every.mid");
    ASSERT_EQ(j["slots"].items.size(), 1u);
    EXPECT_EQ(j["slots"][0].n, 0);
    EXPECT_EQ(j["name"].s, "Counts");
    EXPECT_EQ(j["tempo"].n, 240);
    EXPECT_EQ(j["tempofrom"].n, 300);
    EXPECT_EQ(j["barsstored"].n, 2);
    EXPECT_EQ(j["barsneeded"].n, 2);
    EXPECT_FALSE(j["grouped"].b);
    EXPECT_FALSE(j["continued"].b);
    EXPECT_EQ(counts(j["notes"]), (Counts{{"noteons", 4}, {"noteoffs", 4}, {"stored", 4}, {"lost", 0},
                                          {"neverstopped", 1}, {"strayoffs", 1}}));
    EXPECT_EQ(counts(j["notstored"]), (Counts{{"sysex", 2}, {"texts", 4}, {"keysignatures", 2}, {"othermeta", 2},
                                              {"temposclamped", 2}, {"datavalues", 2}, {"roundedmeasures", 0}}));

    // The text form says the same.
    r = tunepack(dir, {"--report", "-q", "every.mid", "every.sng"});
    EXPECT_EQ(r.status, 0);
    for (const char* line : {"input: every.mid\n", "song: 0\n", "name: \"Counts\"\n",
                             "tempo: 240 bpm (the MIDI file's 300 bpm clamped)\n", "note-ons in the MIDI file: 4\n",
                             "stray note-offs dropped: 1\n", "  system exclusive messages: 2\n",
                             "  text and lyric events: 4\n", "  data values above 127 taken as 127: 2\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "in\n" << r.out;

    // --name: the first track's name is one more text the song does not keep.
    r = tunepack(dir, {"--report=json", "--name=Mine", "every.mid", "every.sng"});
    const Json named = parsed(r.out);
    EXPECT_EQ(named["name"].s, "Mine");
    EXPECT_EQ(named["notstored"]["texts"].n, 5);
}

TEST(Report, BarsLostRoundedAndGrouped)
{
    TempDir dir;
    struct Case {
        const char* what;
        Bytes midi;
        double stored, needed;
        bool grouped;
        Counts notes;
        double rounded;
    } cases[] = {
        {"past bar 256", toolong(), 256, 301, false,
         {{"noteons", 2}, {"noteoffs", 2}, {"stored", 1}, {"lost", 1}, {"neverstopped", 0}, {"strayoffs", 0}}, 0},
        {"a note past the measures a track can count", farnote(), 1, 40001, false,
         {{"noteons", 2}, {"noteoffs", 2}, {"stored", 1}, {"lost", 1}, {"neverstopped", 0}, {"strayoffs", 0}}, 0},
        {"a measure rounded", roundedmeasure(), 4, 4, false,
         {{"noteons", 2}, {"noteoffs", 2}, {"stored", 2}, {"lost", 0}, {"neverstopped", 0}, {"strayoffs", 0}}, 1},
        {"short measures grouped", shortmeasures(), 75, 75, true,
         {{"noteons", 2}, {"noteoffs", 2}, {"stored", 2}, {"lost", 0}, {"neverstopped", 0}, {"strayoffs", 0}}, 0},
    };
    for (const Case& c : cases) {
        dir.write("in.mid", c.midi);
        Ran r = tunepack(dir, {"-q", "--report=json", "in.mid", "out.sng"});
        EXPECT_EQ(r.status, 0) << c.what << r.err;
        const Json j = parsed(r.out);
        EXPECT_EQ(j["barsstored"].n, c.stored) << c.what;
        EXPECT_EQ(j["barsneeded"].n, c.needed) << c.what;
        EXPECT_EQ(j["grouped"].b, c.grouped) << c.what;
        EXPECT_EQ(counts(j["notes"]), c.notes) << c.what;
        EXPECT_EQ(j["notstored"]["roundedmeasures"].n, c.rounded) << c.what;
        EXPECT_EQ(j["tempofrom"].type, Json::null) << c.what;
    }
}

// A set: an array, one object per song in its slots; a long song continued
// takes two slots and loses nothing.
TEST(Report, ASetIsAnArray)
{
    TempDir dir;
    dir.write("every.mid", everykind());
    dir.write("long.mid", toolong());
    Ran r = tunepack(dir, {"-q", "--report=json", "--continue", "-o", "set.sng", "every.mid", "long.mid"});
    EXPECT_EQ(r.status, 0) << r.err;
    const Json j = parsed(r.out);
    ASSERT_EQ(j.type, Json::array);
    ASSERT_EQ(j.items.size(), 2u);
    EXPECT_EQ(j[0]["input"].s, "every.mid");
    EXPECT_EQ(j[0]["notstored"]["sysex"].n, 2);
    EXPECT_EQ(j[1]["input"].s, "long.mid");
    ASSERT_EQ(j[1]["slots"].items.size(), 2u);
    EXPECT_EQ(j[1]["slots"][0].n, 1);
    EXPECT_EQ(j[1]["slots"][1].n, 2);
    EXPECT_TRUE(j[1]["continued"].b);
    EXPECT_EQ(j[1]["barsstored"].n, 301);
    EXPECT_EQ(j[1]["notes"]["stored"].n, 2);
    EXPECT_EQ(j[1]["notes"]["lost"].n, 0);

    // One file with -o: still an array; the text form has a block per song.
    r = tunepack(dir, {"-q", "--report=json", "-o", "one.sng", "every.mid"});
    EXPECT_EQ(parsed(r.out).type, Json::array);
    r = tunepack(dir, {"-q", "--report", "-o", "two.sng", "every.mid", "long.mid"});
    EXPECT_NE(r.out.find("input: every.mid\nsong: 0\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\n\ninput: long.mid\nsong: 1\n"), std::string::npos) << r.out;
}

// No song file, no report; the report and the song file cannot share
// standard output.
TEST(Report, OnlyForAWrittenSongFile)
{
    TempDir dir;
    dir.write("every.mid", everykind());
    Ran r = tunepack(dir, {"--report", "missing.mid", "out.sng"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    r = tunepack(dir, {"--report", "every.mid", "-"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tunepack: --report writes standard output, where the song file goes\n"
                     "usage: tunepack file.mid file.sng\n"
                     "       tunepack [--continue] -o set.sng file.mid [file.mid ...]\n");
    r = tunepack(dir, {"--report=xml", "every.mid", "out.sng"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("tunepack: option --report takes json or no value, not xml\n", 0), 0u) << r.err;
}
