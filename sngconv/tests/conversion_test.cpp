// The arithmetic of the event conversion and the emitters' song-start rules,
// on a song image directly.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "sngconv/conversion.h"
#include "sngconv/emitters.h"
#include "sngconv/songimage.h"
#include "testhelpers.h"

namespace {

using namespace sngconv;
using sngtest::Bytes;
using sngtest::measurebytes;

// The expected values are units x 96 / unitsperbeat, cut to a whole number and then to 16 bits:
// 240 x 96 / 480 is 48, and 479 x 96 / 480 is 95.8, kept as 95. A division of zero or below has no
// meaningful quotient and gives 0.
TEST(Conversion, ToI3Units)
{
    // In the row for 0xFFFFFFFF the quotient is 4294967, itself too large for 16 bits, so the
    // expected value goes through the same cast. A product held in 32 bits would give 44739 before
    // the cast, and so a different result.
    struct Case {
        std::uint32_t units;
        int unitsperbeat;
        std::int16_t expected;
        const char* what;
    } cases[] = {
        {240, 480, 48, "half a beat at 480 units per beat"},
        {383, 96, 383, "96 units per beat: unchanged"},
        {65537, 96, 1, "96 units per beat keeps the low 16 bits"},
        {1, 480, 0, "truncated towards zero"},
        {479, 480, 95, "truncated towards zero below a beat"},
        // 3.5 beats at 19200 units per beat are 67200 units: past 16 bits,
        // and 96 x 67200 is past 32 bits.
        {67200, 19200, 336, "an offset past 65535 units is not wrapped"},
        {76799, 19200, 383, "the last unit of a 4/4 measure at 19200"},
        {0xFFFFFFFFu, 96000, static_cast<std::int16_t>(0xFFFFFFFFull * 96 / 96000), "the product in 64 bits"},
        {1000, 0, 0, "no units per beat"},
        {1000, -480, 0, "a negative division"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toi3units(c.units, c.unitsperbeat), c.expected) << c.what;
}

// The pairs agree with value x 30 / 127 rounded to the nearest whole number: 63 gives 14.88 and so
// 15, 126 gives 29.76 and so 30. Plain truncation would give 14 and 29.
TEST(Conversion, PanScale)
{
    const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 0}, {3, 1}, {63, 15}, {64, 15}, {66, 16}, {126, 30}, {127, 30}};
    for (auto [value, scaled] : cases)
        EXPECT_EQ(panscale(static_cast<std::int16_t>(value)), scaled) << "pan " << value;
}

// Channels count from 0 here, so channel ten is 9. There the program asked for, 5, is replaced by
// 128 in bank 2; elsewhere the program passes through and the bank stays 0.
TEST(Conversion, ProgramCodeGivesTheDrumKitOnChannelTenOnly)
{
    for (int bank : {0, 1, 127}) {
        ProgramCode drums = programcode(9, bank, bank, 5);
        EXPECT_EQ(drums.bank, 2);
        EXPECT_EQ(drums.program, 128);
        ProgramCode piano = programcode(0, bank, bank, 5);
        EXPECT_EQ(piano.bank, 0) << "bank select does not change the bank code";
        EXPECT_EQ(piano.program, 5);
    }
    EXPECT_EQ(programcode(15, 0, 0, 127).program, 127);
}

// The order matters because a cut value can look valid: 65536 + 100 would become 100 and pass the
// range check unnoticed.
TEST(Conversion, TempoIsClampedBeforeItIsCutTo16Bits)
{
    EXPECT_EQ(clamptempo(0), 40);
    EXPECT_EQ(clamptempo(39), 40);
    EXPECT_EQ(clamptempo(150), 150);
    EXPECT_EQ(clamptempo(241), 240);
    EXPECT_EQ(clamptempo(65502), 240) << "916 microseconds per beat; as 16 bits this would be negative";
    EXPECT_EQ(clamptempo(65536 + 100), 240) << "as 16 bits this would be 100";
}

// Indexes past 32767 all stay there, so a very late event cannot land in an early measure. The
// note test below shows that a note at this last index is then dropped.
TEST(Conversion, MeasureIndexDoesNotWrap)
{
    EXPECT_EQ(measureindex(0), 0);
    EXPECT_EQ(measureindex(32767), 32767);
    EXPECT_EQ(measureindex(32768), 32767);
    EXPECT_EQ(measureindex(65536 + 3), 32767) << "would wrap to measure 3";
}

// ---- Emitters -------------------------------------------------------------------------

Bytes event(int b0, int b1, int b2, int b3)
{
    // The casts are written out because braces do not accept narrowing an int to a byte.
    return Bytes{std::uint8_t(b0), std::uint8_t(b1), std::uint8_t(b2), std::uint8_t(b3)};
}

Bytes cat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// A tempo counts as the start only at measure 0, position 0. Unlike program, volume and pan, where
// the first value at the start is kept, a later tempo there replaces the earlier one.
TEST(Emitters, TempoAtTheStartIsTheSongTempoElseAnEvent)
{
    SongImage song;
    EXPECT_EQ(emittempo(song, 0, 0, 100), 1);
    EXPECT_EQ(emittempo(song, 0, 0, 90), 1);
    EXPECT_EQ(song.tempo_, 90) << "the later tempo at the start wins";
    EXPECT_EQ(song.tracks_[16].measurecount(), 0) << "no event at the start";

    EXPECT_EQ(emittempo(song, 0, 1, 150), 1);
    EXPECT_EQ(emittempo(song, 3, 0, 65502), 1);
    EXPECT_EQ(song.tempo_, 90);
    // Tempo events go to track 16, after the sixteen channel tracks, and hold the tempo less 30:
    // 150 is stored as 120, and 65502, clamped to 240, as 210.
    EXPECT_EQ(measurebytes(song.tracks_[16], 0), event(0x01, 0x40, 107, 120));
    EXPECT_EQ(measurebytes(song.tracks_[16], 3), event(0x00, 0x40, 107, 210)) << "clamped to 240";
}

// The second program at the start must not overwrite the first, yet it is not lost: it becomes an
// event at position 0 of the channel's own track.
TEST(Emitters, OnlyTheFirstProgramAtTheStartIsTheStartingProgram)
{
    SongImage song;
    emitprogram(song, 3, 0, 0, 0, 0, 7);
    emitprogram(song, 3, 0, 0, 0, 0, 9);
    emitprogram(song, 3, 1, 48, 0, 0, 11);
    EXPECT_EQ(song.channel(3).program, 7);
    EXPECT_EQ(song.channel(3).bank, 0);
    EXPECT_EQ(measurebytes(song.tracks_[3], 0), event(0x00, 0x30, 9, 0));
    EXPECT_EQ(measurebytes(song.tracks_[3], 1), event(48, 0x30, 11, 0));

    // A first program after the start leaves the starting program unset.
    emitprogram(song, 4, 0, 1, 0, 0, 7);
    // The events stay in the order of the calls, position 1 before position 0, so the emitter does
    // no sorting.
    emitprogram(song, 4, 0, 0, 0, 0, 8);
    EXPECT_FALSE(song.channel(4).program);
    EXPECT_EQ(measurebytes(song.tracks_[4], 0), cat({event(0x01, 0x30, 7, 0), event(0x00, 0x30, 8, 0)}));
}

// Programs 25 and 40 both give way to the kit, as starting program and as event alike. In the
// event, 128 is the byte 0x80 and the bank code 2 is the last byte.
TEST(Emitters, DrumChannelGetsTheDrumKit)
{
    SongImage song;
    emitprogram(song, 9, 0, 0, 0, 0, 25);
    emitprogram(song, 9, 2, 0, 1, 1, 40);
    EXPECT_EQ(song.channel(9).program, 128);
    EXPECT_EQ(song.channel(9).bank, 2);
    EXPECT_EQ(measurebytes(song.tracks_[9], 2), event(0x00, 0x30, 0x80, 0x02));
}

// Volume and pan are tracked separately, so a volume already set does not stop the first pan from
// becoming a starting value. Only that starting pan is scaled; the later one keeps its 127.
TEST(Emitters, FirstVolumeAndPanAtTheStartAreStartingValues)
{
    SongImage song;
    emitcontrol(song, 0, 0, 0, 7, 90);
    emitcontrol(song, 0, 0, 0, 7, 80);   // the second volume at the start is an event
    emitcontrol(song, 0, 0, 0, 10, 127); // pan scaled to 0..30
    emitcontrol(song, 0, 1, 0, 10, 127); // later: not scaled
    EXPECT_EQ(song.channel(0).volume, 90);
    EXPECT_EQ(song.channel(0).pan, 30);
    EXPECT_EQ(measurebytes(song.tracks_[0], 0), event(0x00, 0x40, 7, 80));
    EXPECT_EQ(measurebytes(song.tracks_[0], 1), event(0x00, 0x40, 10, 127));

    // A volume just after the start is an event and the starting volume
    // stays unset, also for a volume at the start after it.
    emitcontrol(song, 1, 0, 1, 7, 90);
    emitcontrol(song, 1, 0, 0, 7, 70);
    EXPECT_FALSE(song.channel(1).volume);
    EXPECT_EQ(measurebytes(song.tracks_[1], 0), cat({event(0x01, 0x40, 7, 90), event(0x00, 0x40, 7, 70)}));

    // Other controllers at the start are events; bank select there is not.
    emitcontrol(song, 2, 0, 0, 64, 127);
    emitcontrol(song, 2, 0, 0, 0, 1);
    emitcontrol(song, 2, 0, 0, 32, 1);
    // The comparison covers the whole measure, so a bank select that left even one event would
    // fail here.
    EXPECT_EQ(measurebytes(song.tracks_[2], 0), event(0x00, 0x40, 64, 127));
}

// A note across bar lines is stored as one piece per measure, and the track grows to hold them: a
// last index of 4 needs 5 measures, the empty ones before the note included.
TEST(Emitters, NotesGrowTheirTrackToTheLastMeasure)
{
    SongImage song;
    // Key 60, velocity 100, from measure 2 position 288 to measure 4 position 96.
    EXPECT_EQ(emitnote(song, 5, {2, 288, 4, 96, 60, 100, false, false}), 1);
    EXPECT_EQ(song.tracks_[5].measurecount(), 5);
    // The first piece begins with 0x20, the low byte of 288, and the last has the end position 96
    // as 0x60. Where the note comes from the measure before or runs on into the next, 0xFE stands
    // in that place.
    EXPECT_EQ(measurebytes(song.tracks_[5], 2), event(0x20, 0xE5, 0xFE, 0x79));
    EXPECT_EQ(measurebytes(song.tracks_[5], 3), event(0xFE, 0xE5, 0xFE, 0x79));
    EXPECT_EQ(measurebytes(song.tracks_[5], 4), event(0xFE, 0xE5, 0x60, 0x78));
    // Measure 32767 cannot be held by a track: dropped.
    EXPECT_EQ(emitnote(song, 6, {32767, 0, 32767, 10, 60, 100, false, false}), 0);
    EXPECT_EQ(song.tracks_[6].measurecount(), 0);
}

// A null or empty text leaves the name free for the next one. The cut counts the blank, so ten
// characters of the first title remain and the second title changes nothing.
TEST(Emitters, SongNameIsTheFirstNonEmptyTextCutToTenCharacters)
{
    SongImage song;
    setsongname(song, nullptr);
    setsongname(song, "");
    EXPECT_EQ(song.name_[0], '\0');
    setsongname(song, "Moonlight Sonata");
    setsongname(song, "Other");
    EXPECT_STREQ(song.name_.data(), "Moonlight ");
}

} // namespace
