// The measure table against the measure walk, and the table's edge cases.
#include "tempomap/measuretable.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

using namespace tempomap;

namespace {

// The measure walk, measure by measure from 0, for one lookup at a time.
struct Walk {
    std::vector<TactChange> tacts;
    int upb;

    struct State {
        int numerator = 4, denominator = 4;
        std::uint64_t start = 0;
        std::int64_t measure = 0;
        std::size_t i = 0;
    };
    // The measure that begins at s.start, with the changes at (or before)
    // its start in force; s moves on to the next measure.
    MeasureInfo step(State& s) const
    {
        while (s.i < tacts.size() && tacts[s.i].time_ <= s.start) {
            s.numerator = tacts[s.i].numerator_;
            s.denominator = tacts[s.i].denominator_;
            ++s.i;
        }
        // Changes that restate the signature in force (the last of those at
        // one time counting) change nothing.
        while (s.i < tacts.size()) {
            std::size_t last = s.i;
            while (last + 1 < tacts.size() && tacts[last + 1].time_ == tacts[s.i].time_)
                ++last;
            if (tacts[last].numerator_ != s.numerator || tacts[last].denominator_ != s.denominator)
                break;
            s.i = last + 1;
        }
        MeasureInfo info;
        info.number = s.measure;
        info.start = s.start;
        info.numerator = std::int16_t(s.numerator);
        info.denominator = std::int16_t(s.denominator);
        info.length = tactlength(upb, s.numerator, s.denominator);
        if (s.i < tacts.size() && s.start + std::uint64_t(info.length) > tacts[s.i].time_) {
            info.length = std::int32_t(tacts[s.i].time_ - s.start);
            info.cut = true;
        }
        s.start += std::uint64_t(info.length);
        ++s.measure;
        return info;
    }
    MeasureInfo measure(std::int64_t m) const
    {
        State s;
        MeasureInfo info = step(s);
        while (info.number < m)
            info = step(s);
        return info;
    }
    MeasureInfo measureat(std::uint32_t time) const
    {
        State s;
        for (;;) {
            MeasureInfo info = step(s);
            if (info.start + std::uint64_t(info.length) > time)
                return info;
        }
    }
};

MeasureTable maketable(const std::vector<TactChange>& tacts, int upb)
{
    MeasureTable table;
    table.reserve(tacts.size());
    table.build(tacts, upb);
    return table;
}

void expectsame(const MeasureInfo& got, const MeasureInfo& want, const char* what, std::int64_t at)
{
    EXPECT_EQ(got.number, want.number) << what << " " << at;
    EXPECT_EQ(got.start, want.start) << what << " " << at;
    EXPECT_EQ(got.numerator, want.numerator) << what << " " << at;
    EXPECT_EQ(got.denominator, want.denominator) << what << " " << at;
    EXPECT_EQ(got.length, want.length) << what << " " << at;
    EXPECT_EQ(got.cut, want.cut) << what << " " << at;
}

TactChange tact(std::uint32_t time, int numerator, int denominator)
{
    return TactChange{time, std::int16_t(numerator), std::int16_t(denominator)};
}

} // namespace

TEST(MeasureTable, EqualsTheWalkForEveryTimeOnRandomMaps)
{
    std::mt19937 random(7);
    const int denominators[] = {1, 2, 4, 8, 16, 32};
    for (int round = 0; round < 150; ++round) {
        const int upb = 1 + int(random() % 12);
        std::vector<TactChange> tacts;
        std::uint32_t time = 0;
        const int n = int(random() % 8);
        for (int k = 0; k < n; ++k) {
            switch (random() % 4) {
            case 0: break;                                        // same time as the one before
            case 1: time += 4 * std::uint32_t(upb) * (1 + random() % 3); break; // often on a measure start
            default: time += random() % (8 * std::uint32_t(upb)); break;        // anywhere, mid-measure too
            }
            if (round % 10 == 9 && random() % 4 == 0)
                time = random() % (time + 1); // times that run backwards
            int numerator = 1 + int(random() % 12);
            int denominator = denominators[random() % 6];
            if (!validtact(upb, numerator, denominator))
                numerator = denominator; // the map stores only valid signatures
            if (!validtact(upb, numerator, denominator))
                continue;
            tacts.push_back(tact(time, numerator, denominator));
        }
        const Walk walk{tacts, upb};
        const MeasureTable table = maketable(tacts, upb);
        ASSERT_LE(table.rows(), 2 * tacts.size() + 1);

        const std::uint32_t horizon = time + 40 * std::uint32_t(upb);
        for (std::uint32_t t = 0; t <= horizon; ++t)
            expectsame(table.at(t), walk.measureat(t), "time", t);
        const std::int64_t lastmeasure = walk.measureat(horizon).number + 3;
        for (std::int64_t m = 0; m <= lastmeasure; ++m) {
            expectsame(table.measure(m), walk.measure(m), "measure", m);
            // The measure that holds a measure's start is that measure.
            const MeasureInfo info = table.measure(m);
            if (info.start <= 0xFFFFFFFFu) {
                EXPECT_EQ(table.at(std::uint32_t(info.start)).number, m) << m;
            }
        }
        if (HasFailure())
            FAIL() << "round " << round << " upb " << upb << " changes " << tacts.size();
    }
}

TEST(MeasureTable, EdgeCases)
{
    const int upb = 96;
    {
        SCOPED_TRACE("no time signature: every measure 4/4, 4 x units per beat");
        MeasureTable t = maketable({}, upb);
        EXPECT_EQ(t.measure(10).start, 10u * 384);
        EXPECT_EQ(t.measure(10).length, 384);
        EXPECT_EQ(t.at(0).number, 0);    // measureof(0) is 0
        EXPECT_EQ(t.at(384).number, 1);  // a measure start belongs to its measure
        EXPECT_EQ(t.at(383).number, 0);
        EXPECT_EQ(t.measure(-3).start, 0u);
    }
    {
        SCOPED_TRACE("3/4 at 0, then 4/4 at the start of measure 2");
        MeasureTable t = maketable({tact(0, 3, 4), tact(576, 4, 4)}, upb);
        EXPECT_EQ(t.measure(2).start, 2u * 3 * upb);
        EXPECT_EQ(t.measure(1).length, 288);
        EXPECT_EQ(t.measure(2).length, 384);
        EXPECT_EQ(t.measure(3).start, 576u + 384);
        EXPECT_EQ(t.at(600).numerator, 4);
    }
    {
        SCOPED_TRACE("3/4 in the middle of a 4/4 measure cuts that measure short");
        MeasureTable t = maketable({tact(200, 3, 4)}, upb);
        EXPECT_EQ(t.measure(1).start, 200u);
        EXPECT_EQ(t.measure(0).length, 200); // the cut measure ends at the change
        EXPECT_TRUE(t.measure(0).cut);
        EXPECT_EQ(t.measure(1).length, 288);
        EXPECT_FALSE(t.measure(1).cut);
        EXPECT_EQ(t.measure(1).numerator, 3);
        // The times from the change on belong to the next measure.
        EXPECT_EQ(t.at(199).number, 0);
        EXPECT_EQ(t.at(200).number, 1);
        EXPECT_EQ(t.at(200).start, 200u);
        EXPECT_EQ(t.at(487).number, 1);
        EXPECT_EQ(t.at(488).number, 2);
        EXPECT_EQ(t.at(488).start, 488u);
    }
    {
        SCOPED_TRACE("two changes at one time: the later one is in force");
        MeasureTable t = maketable({tact(384, 3, 4), tact(384, 6, 8)}, upb);
        EXPECT_EQ(t.measure(1).numerator, 6);
        EXPECT_EQ(t.measure(1).denominator, 8);
        EXPECT_EQ(t.measure(2).start, 384u + 288);
    }
    struct Case {
        const char* what;
        std::vector<TactChange> tacts;
    } nochange[] = {
        {"4/4 restated 7 units into the song", {tact(0, 4, 4), tact(7, 4, 4)}},
        {"3/4 and 4/4 at one time inside a 4/4 measure: the last counts", {tact(100, 3, 4), tact(100, 4, 4)}},
        {"restated after a real change", {tact(0, 3, 4), tact(500, 3, 4)}},
    };
    for (const Case& c : nochange) {
        SCOPED_TRACE(c.what);
        MeasureTable t = maketable(c.tacts, upb);
        const int length = tactlength(upb, c.tacts.back().numerator_, c.tacts.back().denominator_);
        for (std::int64_t m = 0; m < 4; ++m) {
            EXPECT_EQ(t.measure(m).start, std::uint64_t(m * length));
            EXPECT_FALSE(t.measure(m).cut);
        }
        EXPECT_EQ(t.rows(), 1u);
    }
}

TEST(MeasureTable, LongMeasuresKeepTheirFullLength)
{
    // At 19200 units per beat a 4/4 measure is 76800 units, at 16384 exactly
    // 65536: neither fits in 16 bits.
    for (int upb : {19200, 16384, 32767}) {
        MeasureTable t = maketable({}, upb);
        const std::uint32_t len = 4u * std::uint32_t(upb);
        EXPECT_EQ(t.measure(0).length, std::int32_t(len));
        EXPECT_EQ(t.at(len - 1).number, 0);
        EXPECT_EQ(t.at(len).number, 1);
        EXPECT_EQ(t.at(5 * len + 7).start, 5u * len);
    }
}

TEST(MeasureTable, EveryTimeAFileCanHoldHasAMeasure)
{
    // The largest time, with the shortest measures there are.
    MeasureTable t = maketable({tact(10, 1, 4)}, 1); // 1/4 at 1 unit per beat: 1 unit long
    const MeasureInfo last = t.at(0xFFFFFFFFu);
    EXPECT_EQ(last.start, 0xFFFFFFFFu);
    EXPECT_EQ(last.number, 0xFFFFFFFFll - 10 + 3); // 4/4 measures 0..2 (the third cut at 10), then one per unit
    // Starts past 32 bits are counted, not wrapped.
    EXPECT_EQ(t.measure(0x1'0000'0010ll).start, 0x1'0000'0010ull - 3 + 10);
    EXPECT_EQ(t.measure(0x7FFF'FFFF'FFFF'FFFFll).start, 0x7FFF'FFFF'FFFF'FFFFull - 3 + 10);
}

TEST(MeasureTable, WithoutUnitsPerBeatAllOfTimeIsMeasureZero)
{
    for (int upb : {0, -7680}) {
        MeasureTable t = maketable({}, upb);
        EXPECT_EQ(t.at(12345).number, 0);
        EXPECT_EQ(t.at(12345).start, 0u);
        EXPECT_EQ(t.measure(4).start, 0u);
    }
}
