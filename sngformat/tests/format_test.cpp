// The format's facts against worked examples, and every event written and
// read back.
#include <gtest/gtest.h>

#include "sngformat/events.h"
#include "sngformat/layout.h"
#include "sngformat/meter.h"
#include "sngformat/record.h"

namespace {

using namespace sngformat;

// The offsets are written out as numbers, so a change to any size or count that moves a later part
// fails here.
TEST(Layout, PlacesOfTheParts)
{
    EXPECT_EQ(extratableoffset, 2976u);
    EXPECT_EQ(addresstableoffset, 3176u);
    EXPECT_EQ(trackdataoffset, 3718u);
    EXPECT_EQ(addresscount, 271);
    EXPECT_EQ(maxtrackdata, 974112u);
    EXPECT_EQ(addressoffset(baseaddress), trackdataoffset);
    EXPECT_EQ(addressoffset(baseaddress + 2), trackdataoffset + 32);
    EXPECT_EQ(addressoffset(baseaddress - 1), 0u);
    // The highest address is the end of the largest file, 3718 + 974112 = 977830, not the start of
    // a further unit.
    EXPECT_EQ(addressoffset(0xFFFF), maxfilesize);
    EXPECT_EQ(padding(0), 0u);
    EXPECT_EQ(padding(4), 12u);
    // A length already at a multiple of 16 gets no padding; without the outer remainder in
    // padding() it would get 16 bytes.
    EXPECT_EQ(padding(32), 0u);
    std::uint8_t w[2];
    putword(w, 0x122D);
    EXPECT_EQ(w[0], 0x2D);
    EXPECT_EQ(w[1], 0x12);
    EXPECT_EQ(word(w), 0x122D);
}

TEST(Layout, SignatureAndSongNumbers)
{
    // The sixth byte differs from the header's 0x01 on purpose: only the first five decide.
    const std::uint8_t korg[] = {'K', 'O', 'R', 'G', '9', 7};
    EXPECT_TRUE(startswithsignature(korg, sizeof korg));
    EXPECT_FALSE(startswithsignature(korg, 4));
    EXPECT_FALSE(startswithsignature(reinterpret_cast<const std::uint8_t*>("MThd\0\0"), 6));
    int song = -1;
    EXPECT_TRUE(songnumber("9", song));
    EXPECT_EQ(song, 9);
    // "10", "", "-1" and " 1" fail by their length, "x" by its character. The song stays 9 from
    // the call before, which shows that a refusal leaves it alone.
    for (const char* bad : {"10", "x", "", "-1", " 1"}) {
        EXPECT_FALSE(songnumber(bad, song)) << bad;
        EXPECT_EQ(song, 9) << bad;
    }
}

TEST(Meter, CodesAndLengths)
{
    struct Case {
        int numerator, denominator;
        std::uint8_t code;
        int units;
    };
    // For 7/16 the code is 7 + 47 = 54 = 0x36 and the length 7 * 4 * 96 / 16 = 168 units.
    const Case cases[] = {
        {4, 4, 0x13, 384}, {3, 4, 0x12, 288}, {6, 8, 0x25, 288}, {7, 16, 0x36, 168},
        {12, 8, 0x2B, 576}, {1, 4, 0x10, 96}, {4, 2, 0x13, 384}, // a denominator of no code: 4/4
    };
    for (const Case& c : cases) {
        EXPECT_EQ(metercode(c.numerator, c.denominator), c.code) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(measureunits(c.code), c.units) << c.numerator << "/" << c.denominator;
    }
    // Bits 5..4 of 0x05 are clear, so measureunits falls back to 384 where a division by this 0
    // would otherwise follow.
    EXPECT_EQ(meterdenominator(0x05), 0) << "names no denominator";
    EXPECT_EQ(measureunits(0x05), 384) << "taken as 4/4";
    EXPECT_EQ(meternumerator(0x25), 6);
    EXPECT_EQ(meterdenominator(0x25), 8);
}

TEST(Events, WorkedBytes)
{
    struct Case {
        const char* what;
        EventBytes made;
        EventBytes expected;
    };
    // Start 300 is 256 + 44: byte 0 is 0x2C and bit 8 goes into byte 1, 0x80 | 0x64 | 1 = 0xE5.
    // Key 60 is stored as 0x78, and the length 510 (0x1FE) adds its own bit 8 to make 0x79. Index
    // 299 is 0x12B, stored as 0x2B, 0x01.
    const Case cases[] = {
        {"note 60 velocity 100 at 96 length 96", noteevent(96, 96, 60, 100), {0x60, 0xE4, 0x60, 0x78}},
        {"the same at 300 length 100", noteevent(300, 100, 60, 100), {0x2C, 0xE5, 0x64, 0x78}},
        {"goes on", noteevent(288, continued, 60, 100), {0x20, 0xE5, 0xFE, 0x79}},
        {"from earlier, goes on", noteevent(continued, continued, 60, 100), {0xFE, 0xE5, 0xFE, 0x79}},
        {"tempo 150", kindevent(controlkind, 0, tempocontroller, 150 - tempooffset), {0x00, 0x40, 0x6B, 0x78}},
        {"drum kit", kindevent(programkind, 0, drumkit, drumbank), {0x00, 0x30, 0x80, 0x02}},
        {"position 1023 keeps 9 bits", kindevent(controlkind, 1023, 1, 2), {0xFF, 0x41, 0x01, 0x02}},
        {"measure 3 in 6/8", measureheader(3, 0x25), {0x03, 0x60, 0x00, 0x25}},
        {"end after 300 measures", endrecord(299), {0x80, 0x71, 0x2B, 0x01}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.made, c.expected) << c.what;
}

TEST(Events, ReadBack)
{
    // The velocity is even because bit 0 is not stored; 127 would come back as 126.
    const EventBytes note = noteevent(300, continued, 127, 126);
    EXPECT_EQ(kindof(note.data()), notebit);
    EXPECT_EQ(positionof(note.data()), 300);
    EXPECT_EQ(lengthof(note.data()), int(continued));
    EXPECT_EQ(keyof(note.data()), 127);
    EXPECT_EQ(velocityof(note.data()), 126);
    EventBytes changed = note;
    setposition(changed.data(), continued);
    setlength(changed.data(), 5);
    // Comparing with a newly made note shows that the setters leave velocity and key alone, though
    // they share bytes 1 and 3 with them.
    EXPECT_EQ(changed, noteevent(continued, 5, 127, 126));
    // Position 511 sets bit 0 of byte 1, which kindof must mask out.
    EXPECT_EQ(kindof(kindevent(polyaftertouchkind, 511, 1, 2).data()), polyaftertouchkind);
    EXPECT_EQ(positionof(kindevent(polyaftertouchkind, 511, 1, 2).data()), 511);
    EXPECT_EQ(kindof(measureheader(0, commontime).data()), measureheaderkind);
    EXPECT_EQ(kindof(endrecord(1023).data()), endkind);
    // 1023 is the largest index that 10 bits hold.
    EXPECT_EQ(endindexof(endrecord(1023).data()), 1023);
}

TEST(Record, ChannelRecordsAndTempo)
{
    std::uint8_t at[channelrecordsize] = {};
    writechannel(at, 9, ChannelValues{drumkit, 90, 3});
    // All 12 bytes are compared, since readchannel returns only program, volume and pan and could
    // not show a wrong constant or channel.
    const std::uint8_t expected[channelrecordsize] = {0x80, 90, 0, 0, 3, 0x22, 0x7F, 0x00, 0x7F, 0x01, 0xBF, 9};
    EXPECT_TRUE(std::equal(at, at + channelrecordsize, expected));
    const ChannelValues back = readchannel(at);
    EXPECT_EQ(back.program, drumkit);
    EXPECT_EQ(back.volume, 90);
    EXPECT_EQ(back.pan, 3);
    EXPECT_EQ(tempobyte(120), 0x5A);
    // 0x3D is 61, and 61 + 30 = 91.
    EXPECT_EQ(tempoof(recordtemplate()[recordtempo]), 91) << "the template's 0x3D";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(recordtemplate().data() + recordname), namelength), "NEW SONG  ");
}

} // namespace
