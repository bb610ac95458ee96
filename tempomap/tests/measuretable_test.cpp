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
    bool atchange(const State& s) const { return s.i < tacts.size() && tacts[s.i].time_ == s.start; }
    void apply(State& s) const
    {
        s.numerator = tacts[s.i].numerator_;
        s.denominator = tacts[s.i].denominator_;
        ++s.i;
    }
    void advance(State& s, std::int32_t len) const
    {
        if (s.i < tacts.size() && s.start + std::uint64_t(len) > tacts[s.i].time_)
            s.start = tacts[s.i].time_;
        else
            s.start += std::uint64_t(len);
    }

    State tomeasure(std::int64_t m) const
    {
        State s;
        while (s.measure < m) {
            if (atchange(s)) {
                apply(s);
                continue;
            }
            const std::int32_t len = tactlength(upb, s.numerator, s.denominator);
            ++s.measure;
            advance(s, len);
        }
        return s;
    }
    std::uint64_t measurestart(std::int64_t m) const { return tomeasure(m).start; }
    // The signature the walk uses for measure m: the changes at its start applied.
    MeasureInfo measure(std::int64_t m) const
    {
        State s = tomeasure(m);
        while (atchange(s))
            apply(s);
        MeasureInfo info;
        info.number = m;
        info.start = s.start;
        info.numerator = std::int16_t(s.numerator);
        info.denominator = std::int16_t(s.denominator);
        info.length = tactlength(upb, s.numerator, s.denominator);
        return info;
    }
    MeasureInfo measureat(std::uint32_t time) const
    {
        State s;
        while (s.start <= time) {
            if (atchange(s)) {
                apply(s);
                continue;
            }
            const std::int32_t len = tactlength(upb, s.numerator, s.denominator);
            if (s.start + std::uint64_t(len) > time)
                break;
            ++s.measure;
            advance(s, len);
        }
        MeasureInfo info;
        info.number = s.measure;
        info.start = s.start;
        info.numerator = std::int16_t(s.numerator);
        info.denominator = std::int16_t(s.denominator);
        info.length = tactlength(upb, s.numerator, s.denominator);
        return info;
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
            EXPECT_EQ(table.measure(m).start, walk.measurestart(m));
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
        EXPECT_EQ(t.measure(0).length, 384); // the cut measure reports its full length
        EXPECT_EQ(t.measure(1).length, 288);
        EXPECT_EQ(t.measure(1).numerator, 3);
        // The walk asks of each measure whether its full length reaches past
        // the time: up to 384 the times stay in measure 0.
        EXPECT_EQ(t.at(200).number, 0);
        EXPECT_EQ(t.at(383).number, 0);
        EXPECT_EQ(t.at(384).number, 1);
        EXPECT_EQ(t.at(384).start, 200u);
        EXPECT_EQ(t.at(488).number, 2);
    }
    {
        SCOPED_TRACE("two changes at one time: the later one is in force");
        MeasureTable t = maketable({tact(384, 3, 4), tact(384, 6, 8)}, upb);
        EXPECT_EQ(t.measure(1).numerator, 6);
        EXPECT_EQ(t.measure(1).denominator, 8);
        EXPECT_EQ(t.measure(2).start, 384u + 288);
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
