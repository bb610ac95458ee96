// The bars of the song file made from the measures of a MIDI file.
#include "sngconv/barlayout.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using sngconv::BarLayout;
using sngconv::BarPlace;
using tempomap::TactChange;

namespace {

// A sixteenth note is therefore 24 units and a 4/4 bar 384, the figures that the expected lengths
// and positions below are built from.
constexpr int upb = 96; // units per beat: MIDI times are i3 positions

// The casts are required: braces reject a narrowing conversion from a plain int to the 16-bit
// fields.
TactChange tact(std::uint32_t time, int numerator, int denominator)
{
    return TactChange{time, std::int16_t(numerator), std::int16_t(denominator)};
}

// Time before the first change counts as 4/4, so an empty list means 4/4 throughout and a lone
// change at 576 leaves one and a half 4/4 measures ahead of it. The units per beat given here must
// be the ones given to the layout, or measure starts and bar positions would use different scales.
tempomap::MeasureTable table(const std::vector<TactChange>& tacts, int unitsperbeat = upb)
{
    tempomap::MeasureTable t;
    t.reserve(tacts.size());
    t.build(tacts, unitsperbeat);
    return t;
}

// "3/4 288" for each of the first `count` bars.
std::vector<std::string> bars(const BarLayout& layout, int count)
{
    std::vector<std::string> out;
    for (int b = 0; b < count; ++b) {
        const sngconv::Meter m = layout.meter(b);
        // The length is in song file positions, 96 to the beat, whatever the MIDI file's
        // resolution: 3/4 reads "3/4 288" at 480 units per beat too.
        out.push_back(std::to_string(m.numerator) + "/" + std::to_string(m.denominator) + " " +
                      std::to_string(layout.length(b)));
    }
    return out;
}

// Bar and position within it as one string, so that a mismatch shows both: time 400 in 4/4 gives
// "1@16", since 400 - 384 = 16.
std::string place(const BarLayout& layout, std::uint32_t time)
{
    const BarPlace p = layout.at(time);
    return std::to_string(p.bar) + "@" + std::to_string(p.pos);
}

} // namespace

// The numerator is sixteenths * denominator / 16 where that comes out whole: 12 in eighths is 6/8.
// 14 in quarters would be 3.5, so eighths are tried and give 7/8. Denominators 1, 2 and 32 give
// way to quarters or finer even where they would divide evenly: 16 of a whole measure is 4/4, not
// 1/1.
TEST(BarMeter, InTheMeasuresOwnDenominatorElseQuartersEighthsSixteenths)
{
    struct Case {
        const char* what;
        int sixteenths, denominator;
        int numerator, meterdenominator;
    } cases[] = {
        {"12 of a quarter measure", 12, 4, 3, 4},
        {"12 of an eighth measure", 12, 8, 6, 8},
        {"12 of a sixteenth measure", 12, 16, 12, 16},
        {"14 of a quarter measure: in eighths", 14, 4, 7, 8},
        {"12 of a half measure: in quarters", 12, 2, 3, 4},
        {"16 of a whole measure", 16, 1, 4, 4},
        {"9 of a quarter measure: in sixteenths", 9, 4, 9, 16},
        {"6 of a 32nd measure: in eighths", 6, 32, 3, 8},
        {"1 of anything", 1, 4, 1, 16},
    };
    for (const Case& c : cases) {
        const sngconv::Meter m = sngconv::barmeter(c.sixteenths, c.denominator);
        EXPECT_EQ(m.numerator, c.numerator) << c.what;
        EXPECT_EQ(m.denominator, c.meterdenominator) << c.what;
    }
}

// A long measure is split into nearly equal bars instead of full bars and a remainder: 6/4 is 24
// sixteenths and becomes 12 + 12, not 16 + 8. With an odd count the extra sixteenth goes to the
// first bar, so 17 becomes 9 + 8, or 216 and 192 positions.
TEST(BarLayout, MeasuresBecomeBars)
{
    struct Case {
        const char* what;
        std::vector<TactChange> tacts;
        int unitsperbeat;
        std::vector<std::string> bars; // meter and length of the first bars
        std::vector<std::pair<std::uint32_t, std::string>> places; // time -> bar@pos
    };
    // At other resolutions offsets are scaled by 96 / units per beat and rounded down. At 480,
    // time 1445 is 5 units into bar 1, and 5 * 96 / 480 = 1. For 200/2, 33000 = 85 * 384 + 360,
    // which gives "85@360".
    const std::vector<Case> cases = {
        {"4/4 as it is", {}, upb, {"4/4 384", "4/4 384"}, {{0, "0@0"}, {383, "0@383"}, {384, "1@0"}}},
        {"5/4, the longest measure of one bar", {tact(0, 5, 4)}, upb, {"5/4 480"}, {{479, "0@479"}, {480, "1@0"}}},
        {"10/8 too", {tact(0, 10, 8)}, upb, {"10/8 480"}, {{479, "0@479"}}},
        {"6/4 in two halves", {tact(0, 6, 4)}, upb, {"3/4 288", "3/4 288", "3/4 288"},
         {{287, "0@287"}, {288, "1@0"}, {575, "1@287"}, {576, "2@0"}}},
        {"12/8", {tact(0, 12, 8)}, upb, {"6/8 288", "6/8 288"}, {{300, "1@12"}}},
        {"7/4 in eighths", {tact(0, 7, 4)}, upb, {"7/8 336", "7/8 336", "7/8 336"}, {{336, "1@0"}, {671, "1@335"}}},
        {"3/2", {tact(0, 3, 2)}, upb, {"3/4 288", "3/4 288"}, {{500, "1@212"}}},
        {"2/2", {tact(0, 2, 2)}, upb, {"4/4 384", "4/4 384"}, {{400, "1@16"}}},
        {"4/1: four 4/4 bars", {tact(0, 4, 1)}, upb, {"4/4 384", "4/4 384", "4/4 384", "4/4 384", "4/4 384"},
         {{1535, "3@383"}, {1536, "4@0"}}},
        {"17/16: the larger bar first", {tact(0, 17, 16)}, upb, {"9/16 216", "8/16 192", "9/16 216"},
         {{215, "0@215"}, {216, "1@0"}, {408, "2@0"}}},
        {"a 4/4 measure cut after two beats", {tact(576, 3, 4)}, upb, {"4/4 384", "2/4 192", "3/4 288"},
         {{575, "1@191"}, {576, "2@0"}}},
        {"5/4 cut after two beats is split, not coded", {tact(0, 5, 4), tact(192, 3, 4)}, upb, {"2/4 192", "3/4 288"},
         {{191, "0@191"}, {192, "1@0"}}},
        {"a rounded cut: 7 units at 96 per beat are 0.29 sixteenths, one", {tact(7, 3, 4)}, upb,
         {"1/16 24", "3/4 288"}, {{6, "0@6"}, {7, "1@0"}}},
        {"a rounded cut of 1.5 sixteenths is 2, halves up", {tact(36, 3, 4)}, upb, {"1/8 48", "3/4 288"}, {}},
        {"33/32 at 100 units per beat: 412 units, 16.48 sixteenths, one bar", {tact(0, 33, 32)}, 100, {"4/4 384"},
         {{411, "0@394"}, {412, "1@0"}}}, // rounding left the last position past the bar's end
        {"480 units per beat: 6/4", {tact(0, 6, 4)}, 480, {"3/4 288", "3/4 288"}, {{1440, "1@0"}, {1445, "1@1"}}},
        {"200/2: exact positions far past 16 bits", {tact(0, 200, 2)}, upb, {"4/4 384", "4/4 384"},
         {{33000, "85@360"}, {38399, "99@383"}, {38400, "100@0"}}},
    };
    // Grouping is switched off by the last constructor argument, so these cases test splitting and
    // rounding alone.
    for (const Case& c : cases) {
        const BarLayout layout(table(c.tacts, c.unitsperbeat), c.unitsperbeat, false);
        // The expected list sets how many bars are compared. The layout has no end of its own: the
        // last meter goes on repeating.
        EXPECT_EQ(bars(layout, int(c.bars.size())), c.bars) << c.what;
        for (const auto& p : c.places)
            EXPECT_EQ(place(layout, p.first), p.second) << c.what << ": time " << p.first;
        EXPECT_FALSE(layout.grouped()) << c.what;
    }
}

// The time limit is inclusive. In the first check the cut measure starts at 0, so asking about
// time 0 already finds it.
TEST(BarLayout, RoundedMeasuresUpToATime)
{
    // 3/4 cut at 7 units is rounded; 6/4 is whole sixteenths; 3/32 at 100
    // units per beat (37.5 units) is not.
    EXPECT_TRUE(BarLayout(table({tact(7, 3, 4)}), upb, false).roundedby(0));
    EXPECT_FALSE(BarLayout(table({tact(0, 6, 4)}), upb, false).roundedby(100000));
    EXPECT_FALSE(BarLayout(table({}), 100, false).roundedby(100000)) << "a measure with a code is never rounded";
    // At 100 units per beat a 4/4 measure has 400 units, so a change at 4000 falls exactly on a
    // bar line after ten measures. It cuts nothing, and the first rounded measure is the 3/32 one,
    // 1.5 sixteenths long.
    const BarLayout late(table({tact(0, 4, 4), tact(4000, 3, 32)}, 100), 100, false);
    EXPECT_FALSE(late.roundedby(3999)) << "the first rounded measure starts later";
    EXPECT_TRUE(late.roundedby(4000));
}

// Grouping starts when the song's end lies past the 256 bars a track stores. A group takes as many
// whole measures as fit in 384 positions: two of 3/8 make 288, as a third would reach 432, and
// five of 3/16 make 360.
TEST(BarLayout, LongSongsGroupShortMeasures)
{
    struct Case {
        const char* what;
        std::vector<TactChange> tacts;
        // The last time that counts in the song, not a length: its own bar decides about grouping.
        std::uint32_t songend;
        bool grouped;
        std::vector<std::string> bars;
        std::vector<std::pair<std::uint32_t, std::string>> places;
    };
    // In the second case the end is 50 units into measure 299. 299 = 74 * 4 + 3, so it lands in
    // bar 74 at 3 * 96 + 50 = 338. Where six 1/4 measures precede a change, they form a group of
    // four and one of two, and time 490 is 490 - 384 = 106 into bar 1.
    const std::vector<Case> cases = {
        {"1/4 that fits: 200 bars", {tact(0, 1, 4)}, 199 * 96 + 50, false, {"1/4 96", "1/4 96"}, {{199 * 96, "199@0"}}},
        {"1/4 that does not fit: four in a 4/4 bar", {tact(0, 1, 4)}, 299 * 96 + 50, true, {"4/4 384", "4/4 384"},
         {{96, "0@96"}, {3 * 96 + 5, "0@293"}, {4 * 96, "1@0"}, {299 * 96 + 50, "74@338"}}},
        {"2/4: two in a 4/4 bar", {tact(0, 2, 4)}, 300 * 192, true, {"4/4 384"}, {{200, "0@200"}, {400, "1@16"}}},
        {"3/8: two in a 6/8 bar", {tact(0, 3, 8)}, 300 * 144, true, {"6/8 288"}, {{150, "0@150"}, {300, "1@12"}}},
        {"3/16: five in a 15/16 bar", {tact(0, 3, 16)}, 300 * 72, true, {"15/16 360"}, {{72 * 5, "1@0"}}},
        {"1/2 is regular: two in a 4/4 bar", {tact(0, 1, 2)}, 300 * 192, true, {"4/4 384"}, {{200, "0@200"}}},
        {"the end decides by its bar: 4/4 is never grouped", {}, 300 * 384, false, {"4/4 384"}, {{384, "1@0"}}},
        {"a run cut off by a change: a shorter group",
         {tact(0, 1, 4), tact(6 * 96, 3, 4)},
         1000 * 288,
         true,
         {"4/4 384", "2/4 192", "3/4 288"},
         {{5 * 96 + 10, "1@106"}, {6 * 96, "2@0"}}},
        {"a cut measure is not grouped; the run after it starts a group",
         {tact(0, 1, 4), tact(6 * 96 + 48, 2, 4)},
         2000 * 96,
         true,
         {"4/4 384", "2/4 192", "1/8 48", "4/4 384"},
         {{6 * 96 + 10, "2@10"}, {6 * 96 + 48, "3@0"}}},
    };
    for (const Case& c : cases) {
        // The end goes in by pointer because a song may have none, which the null at the end of
        // this test stands for.
        const BarLayout layout = BarLayout::forsong(table(c.tacts), upb, &c.songend);
        EXPECT_EQ(layout.grouped(), c.grouped) << c.what;
        EXPECT_EQ(bars(layout, int(c.bars.size())), c.bars) << c.what;
        for (const auto& p : c.places)
            EXPECT_EQ(place(layout, p.first), p.second) << c.what << ": time " << p.first;
        // The measure found last is kept: asked again backwards, nothing of it
        // leaks into another.
        for (auto p = c.places.rbegin(); p != c.places.rend(); ++p)
            EXPECT_EQ(place(layout, p->first), p->second) << c.what << ": time " << p->first << ", asked again";
    }
    // A song without an end is never grouped.
    EXPECT_FALSE(BarLayout::forsong(table({tact(0, 1, 4)}), upb, nullptr).grouped());
}

// Bar numbers must be wider than 32 signed bits: with one unit to a bar, the last MIDI time is
// also the bar number, 4294967295.
TEST(BarLayout, FarTimesSaturateInsteadOfWrapping)
{
    // 1/16 at 4 units per beat is one unit; 4/1 bars make four per measure.
    const BarLayout tiny(table({tact(0, 1, 16)}, 4), 4, false);
    EXPECT_EQ(tiny.at(0xFFFFFFFFu).bar, 0xFFFFFFFFll);
    const BarLayout whole(table({tact(0, 4, 1)}, 1), 1, false);
    // The last time is 15 units into its 16-unit measure, and at 4 units to a bar that is the
    // measure's fourth bar, hence the + 3.
    EXPECT_EQ(whole.at(0xFFFFFFFFu).bar, 0xFFFFFFFFll / 16 * 4 + 3); // 16-unit measures of 4 bars
    // A length must be found without multiplying the bar number into a time, as 2^62 * 384 would
    // overflow 64 bits.
    EXPECT_EQ(whole.length(std::int64_t(1) << 62), 384);
    // Both the table and the layout get the zero here, so neither may divide by it.
    EXPECT_EQ(BarLayout(table({}, 0), 0, false).at(12345).bar, 0) << "no units per beat: one endless bar";
}
