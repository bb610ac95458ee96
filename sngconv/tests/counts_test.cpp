// The counts of the conversion report, made while the conversion converts
// each event once: small assembled files in which every count is known.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sngconv/convert.h"
#include "sngconv/report.h"
#include "testhelpers.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"

namespace {

using testsupport::Bytes;
using testsupport::Smf;
using testsupport::Track;
using Named = std::map<std::string, std::uint64_t>;

// Times passed to the track builder are distances from the previous event, so a case that wants a
// bar line subtracts what has already passed, as in bar - 96 after note().
constexpr std::uint32_t bar = 384; // a 4/4 measure at 96 units per beat

// The counts that are not 0, by their JSON names.
Named nonzero(const sngconv::Counts& c)
{
    // A counter missing from this list is not compared by the tests that use nonzero, so a new
    // field of Counts has to be added here as well.
    const std::pair<const char*, std::uint64_t> all[] = {
        {"noteons", c.noteons},   {"noteoffs", c.noteoffs},           {"stored", c.notesstored},
        {"lost", c.noteslost},    {"neverstopped", c.notesneverstopped}, {"strayoffs", c.strayoffs},
        {"sysex", c.sysex},       {"texts", c.texts},                 {"keysignatures", c.keysignatures},
        {"othermeta", c.othermeta}, {"temposclamped", c.temposclamped}, {"datavalues", c.datavalues},
        {"roundedmeasures", c.roundedmeasures},
    };
    Named named;
    // Leaving out the zeros makes each comparison strict: a counter that a case does not name must
    // be 0, or the maps differ.
    for (const auto& [name, value] : all)
        if (value != 0)
            named[name] = value;
    return named;
}

// The status starts at -1 so that it cannot pass for a result of 0 or 1, and the report stays
// empty unless the conversion delivered exactly one.
struct Reported {
    int status = -1;
    std::optional<sngconv::Report> report;
    std::string messages;
};

Reported convert(const Bytes& midi, const sngconv::Settings& settings = {})
{
    testsupport::TempDir dir;
    const std::string in = dir.write("in.mid", midi);
    const std::string out = dir.file("out.sng");
    sngtest::CapturedMessages captured;
    // The conversion delivers its report through this vector. Any number other than one leaves
    // r.report empty, which the callers catch with ASSERT_TRUE before they read it.
    std::vector<sngconv::Report> reports;
    Reported r;
    r.status = sngconv::convert(in.c_str(), out.c_str(), captured.messages, settings, &reports);
    r.messages = captured.text();
    if (reports.size() == 1)
        r.report = reports[0];
    return r;
}

Bytes single(const Track& t)
{
    return Smf(0, 96).track(t).bytes();
}

// A whole note of one beat; a case adds what it is about around it.
Track note()
{
    // The track is returned without its end so that a case can append to it; the next event's time
    // counts from the note-off at 96.
    Track t;
    t.noteon(0, 0, 60, 100).noteoff(96, 0, 60);
    return t;
}

struct Case {
    const char* what;
    Bytes midi;
    Named counts;
};

std::vector<Case> cases()
{
    std::vector<Case> c;
    c.push_back({"a note", single(note().end()), {{"noteons", 1}, {"noteoffs", 1}, {"stored", 1}}});
    // Velocity 0 makes the second note-on a note-off in the counts too: noteons stays 1.
    c.push_back({"a note-on of velocity 0 stops a note",
                 single(Track().noteon(0, 0, 60, 100).noteon(96, 0, 60, 0).end()),
                 {{"noteons", 1}, {"noteoffs", 1}, {"stored", 1}}});
    // Key 62 was not started, and the last note-off finds key 60 already stopped, so two of the
    // three note-offs are strays.
    c.push_back({"a note-off that stops nothing, before and after the note",
                 single(Track().noteoff(0, 0, 62).noteon(0, 0, 60, 100).noteoff(96, 0, 60).noteoff(0, 0, 60).end()),
                 {{"noteons", 1}, {"noteoffs", 3}, {"stored", 1}, {"strayoffs", 2}}});
    // A note without a note-off is still stored, so it counts in both stored and neverstopped and
    // is not a lost one.
    c.push_back({"a note never stopped beside a whole one on another channel",
                 single(note().noteon(0, 3, 64, 100).end(96)),
                 {{"noteons", 2}, {"noteoffs", 1}, {"stored", 2}, {"neverstopped", 1}}});
    // One note-off stops just one of the two notes on the key; the other counts as never stopped,
    // and both are stored.
    c.push_back({"one key started twice and stopped once",
                 single(Track().noteon(0, 0, 60, 100).noteon(48, 0, 60, 100).noteoff(48, 0, 60).end(96)),
                 {{"noteons", 2}, {"noteoffs", 1}, {"stored", 2}, {"neverstopped", 1}}});
    // The first note ends at 96, so the second starts at 300 x 384 exactly, the first unit of bar
    // 300 counted from 0. Bars 0 to 255 are stored, and this note is lost.
    c.push_back({"a note in bar 300: past the 256 bars a song stores",
                 single(note().noteon(300 * bar - 96, 0, 62, 100).noteoff(96, 0, 62).end()),
                 {{"noteons", 2}, {"noteoffs", 2}, {"stored", 1}, {"lost", 1}}});
    // The start decides: bar 255 is the last one stored, so the note counts as stored although its
    // note-off at 257 x 384 lies beyond the limit.
    c.push_back({"a note that starts in bar 255 and ends in bar 257 is stored",
                 single(note().noteon(255 * bar - 96, 0, 62, 100).noteoff(2 * bar, 0, 62).end()),
                 {{"noteons", 2}, {"noteoffs", 2}, {"stored", 2}}});

    // Types 1 to 15 without 3 are 14 texts. The track name, type 3, becomes the song's name and is
    // therefore not counted.
    Track texts;
    texts.trackname(0, "Song");
    for (int type = 1; type <= 15; ++type)
        if (type != 3)
            texts.text(0, type, "t" + std::to_string(type));
    c.push_back({"texts of every type but the name of the song", single(texts.end()), {{"texts", 14}}});
    // The empty name does not use up the song's name, so "Song" takes it. The empty one and
    // "Other" are the two texts counted.
    c.push_back({"a second track name in the first track, an empty one before it",
                 single(Track().trackname(0, "").trackname(0, "Song").trackname(0, "Other").end()), {{"texts", 2}}});
    c.push_back({"the second track's name", Smf(1, 96).track(Track().trackname(0, "Song").end())
                                                .track(Track().trackname(0, "Piano").end()).bytes(),
                 {{"texts", 1}}});
    // The byte 0xF9 is -7 as a signed number and so in range; 9 is not, but the event is counted
    // all the same.
    c.push_back({"key signatures, one outside -7..7",
                 single(Track().keysig(0, 1, 0).keysig(bar, 0xF9, 1).keysig(0, 9, 0).end()), {{"keysignatures", 3}}});
    c.push_back({"other meta events; ends of track, tempos and time signatures are not counted",
                 Smf(1, 96)
                     .track(Track()
                                .meta(0, 0x00, {0x00, 0x01})                   // sequence number
                                .meta(0, 0x00, {})                             // one without its number
                                .meta(0, 0x20, {0x00})                         // channel prefix
                                .meta(0, 0x21, {0x01})                         // port
                                .meta(0, 0x54, {0x60, 0x00, 0x00, 0x00, 0x00}) // SMPTE offset
                                .meta(0, 0x7F, {0x00, 0x20, 0x01})             // sequencer-specific
                                .meta(0, 0x60, {0x01, 0x02})                   // a type of no meaning
                                .tempo(0, 500000)
                                .timesig(0, 3, 2)
                                .end())
                     .track(Track().end())
                     .bytes(),
                 {{"othermeta", 7}}});
    c.push_back({"system exclusive messages, the resets among them",
                 single(Track()
                            .sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7})                               // GM on
                            .sysex(0, {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}) // GS reset
                            .sysex(0, {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7})             // XG on
                            .sysex(bar, {0x43, 0x10, 0x4C, 0x08, 0x00, 0x07, 0x00, 0xF7})
                            .end()),
                 {{"sysex", 4}}});
    // 60000000 divided by the microseconds per beat gives 300, 30, 40, 240 and about 39. The
    // first, second and last are clamped; the two exact limits are not.
    c.push_back({"tempos outside 40..240, 40 and 240 themselves kept",
                 single(Track().tempo(0, 200000).tempo(bar, 2000000).tempo(bar, 1500000).tempo(bar, 250000)
                            .tempo(bar, 1540000).end()),
                 {{"temposclamped", 3}}});
    // The eight are the note-on key, the note-on velocity, two each for the controller and the key
    // pressure, and one each for the program and the channel pressure. The note-off's key 200 adds
    // nothing, just like its velocity.
    c.push_back({"data values above 127: key, velocity, controller and value, program, pressures",
                 single(Track()
                            .event(0, {0x90, 0xC8, 100}) // key 200
                            .event(96, {0x80, 0xC8, 0})
                            .event(0, {0x90, 60, 0xC8}) // velocity 200
                            .event(96, {0x80, 60, 0xC8}) // a note-off's velocity is not stored
                            .event(0, {0xB0, 0xC8, 0xFF})
                            .event(0, {0xC0, 0xC8})
                            .event(0, {0xD0, 0xC8})
                            .event(0, {0xA0, 0xC8, 0xC8})
                            .end()),
                 {{"noteons", 2}, {"noteoffs", 2}, {"stored", 2}, {"datavalues", 8}}});
    // The new meter at 100 ends the 4/4 measure early, at a length that has to be rounded. The
    // second note starts two 3/4 measures of 288 units later, so the song goes on well past the
    // cut.
    c.push_back({"a 4/4 measure cut after 100 units: rounded",
                 single(Track().timesig(0, 4, 2).noteon(0, 0, 60, 100).timesig(100, 3, 2).noteoff(0, 0, 60)
                            .noteon(2 * 288, 0, 62, 100).noteoff(96, 0, 62).end()),
                 {{"noteons", 2}, {"noteoffs", 2}, {"stored", 2}, {"roundedmeasures", 1}}});
    // The cuts fall at 484 and 584, but the only note ends at 96, in the first bar. Measures after
    // the song's end do not enter the count.
    c.push_back({"measures cut after 100 units twice, after the song's end: not counted",
                 single(note().timesig(bar - 96, 4, 2).timesig(100, 3, 2).timesig(100, 4, 2).end()),
                 {{"noteons", 1}, {"noteoffs", 1}, {"stored", 1}}});
    return c;
}

TEST(Counts, EachKindOfEvent)
{
    for (const Case& c : cases()) {
        const Reported r = convert(c.midi);
        EXPECT_EQ(r.status, 0) << c.what << "\n" << r.messages;
        // An assertion, since the lines below read through the optional; a failure ends the whole
        // test, not just this case.
        ASSERT_TRUE(r.report) << c.what;
        EXPECT_EQ(nonzero(r.report->counts), c.counts) << c.what;
        const sngconv::Counts& n = r.report->counts;
        // These two sums hold for every case. Each note-on is either stored or lost, and each
        // note-off either stops a note or is a stray: one key started twice and stopped once gives
        // 2 - 1 + 0 = 1 note-off.
        EXPECT_EQ(n.notesstored + n.noteslost, n.noteons) << c.what;
        EXPECT_EQ(n.noteoffs, n.noteons - n.notesneverstopped + n.strayoffs) << c.what;
    }
}

// The start tempo the MIDI file gives, when it lay outside 40..240: the one
// at the very start that the song keeps, the last of several.
TEST(Counts, TheStartTempoBeforeItWasClamped)
{
    struct {
        const char* what;
        Track track;
        int tempo;
        // Set only when the start tempo that the song keeps was itself clamped. For 300 restated
        // as 60 it is empty, while the clamped count is still 1, because that count covers each
        // tempo event, kept or not.
        std::optional<std::int32_t> from;
        std::uint64_t clamped;
    } cases[] = {
        {"none: 120", Track(), 120, std::nullopt, 0},
        {"in range", Track().tempo(0, 1000000), 60, std::nullopt, 0},
        {"300", Track().tempo(0, 200000), 240, 300, 1},
        {"20", Track().tempo(0, 3000000), 40, 20, 1},
        {"300 restated as 60", Track().tempo(0, 200000).tempo(0, 1000000), 60, std::nullopt, 1},
        {"60 restated as 300", Track().tempo(0, 1000000).tempo(0, 200000), 240, 300, 1},
        {"300 later only", Track().tempo(bar, 200000), 120, std::nullopt, 1},
    };
    // The reference is not const because the builder calls below append the note to the case's own
    // track.
    for (auto& c : cases) {
        const Reported r = convert(single(c.track.noteon(0, 0, 60, 100).noteoff(96, 0, 60).end()));
        ASSERT_TRUE(r.report) << c.what;
        EXPECT_EQ(r.report->tempo, c.tempo) << c.what;
        EXPECT_EQ(r.report->tempofrom, c.from) << c.what;
        EXPECT_EQ(r.report->counts.temposclamped, c.clamped) << c.what;
    }
}

// A name given for the song leaves the first track's name a text the song
// does not keep.
TEST(Counts, ANameOfItsOwnMakesTheTrackNameAText)
{
    // The name comes after the note, at 96, and still becomes the song's name when the settings
    // give none: no text is left over to count.
    const Bytes midi = single(note().trackname(0, "Song").end());
    EXPECT_EQ(convert(midi).report->counts.texts, 0u);
    sngconv::Settings named;
    named.name = "Mine";
    const Reported r = convert(midi, named);
    EXPECT_EQ(r.report->name, "Mine");
    EXPECT_EQ(r.report->counts.texts, 1u);
}

// A damaged file: the report counts what was read before the damage.
TEST(Counts, ADamagedFileCountsWhatWasRead)
{
    Bytes midi = single(note().text(0, 1, "hello").noteon(0, 0, 62, 100).noteoff(96, 0, 62).end());
    // The six bytes take away the end of track and the tail of the note-off, so note 62 has
    // started but its stop cannot be read.
    midi.resize(midi.size() - 6); // inside the second note-off
    const Reported r = convert(midi);
    EXPECT_EQ(r.status, 1);
    ASSERT_TRUE(r.report);
    // Note 62 is still stored and counts as never stopped, and the text before the damage is kept
    // in the count. The status is 1, yet there is a report.
    EXPECT_EQ(nonzero(r.report->counts),
              (Named{{"noteons", 2}, {"noteoffs", 1}, {"stored", 2}, {"neverstopped", 1}, {"texts", 1}}));
}

} // namespace
