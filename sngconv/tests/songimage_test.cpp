// Song 0's record and the address table as the song image writes them.
#include "sngconv/songimage.h"

#include <cstring>

#include <gtest/gtest.h>

#include "sngconv/encoders.h"
#include "testhelpers.h"
#include "transcribed.h"

namespace {

using sngconv::SongImage;
using sngtest::Bytes;

constexpr std::size_t song0 = 16; // file offset of song 0's record

Bytes record0(const Bytes& file)
{
    return Bytes(file.begin() + song0, file.begin() + song0 + 296);
}

Bytes field(const Bytes& record, std::size_t offset, std::size_t size)
{
    return Bytes(record.begin() + offset, record.begin() + offset + size);
}

void setname(SongImage& song, const char* name)
{
    std::strncpy(song.name_.data(), name, 10);
}

TEST(SongImage, NewImageWritesTheEmptySong)
{
    SongImage song;
    std::string messages;
    Bytes file = sngtest::writesong(song, &messages);
    EXPECT_EQ(file, sngtest::expectedemptysong());
    std::string progress;
    for (int t = 0; t < 17; ++t)
        progress += "write track " + std::to_string(t) + "   \r";
    EXPECT_EQ(messages, progress);
}

TEST(SongImage, TempoByte)
{
    struct {
        std::int16_t tempo;
        std::uint8_t byte;
    } cases[] = {{120, 0x5A}, {40, 10}, {240, 210}, {150, 0x78}};
    for (const auto& c : cases) {
        SongImage song;
        song.tempo_ = c.tempo;
        EXPECT_EQ(record0(sngtest::writesong(song))[0x31], c.byte) << "tempo " << c.tempo;
    }
}

TEST(SongImage, Name)
{
    struct {
        const char* name;
        Bytes field; // record offset 0x035, 10 bytes
    } cases[] = {
        {"", {'N', 'E', 'W', ' ', 'S', 'O', 'N', 'G', ' ', ' '}}, // the template's stays
        {"Ode", {'O', 'd', 'e', 0, 0, 0, 0, 0, 0, 0}},
        {"ABCDEFGHIJ", {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J'}}, // no terminator
    };
    for (const auto& c : cases) {
        SongImage song;
        setname(song, c.name);
        Bytes record = record0(sngtest::writesong(song));
        EXPECT_EQ(field(record, 0x35, 10), c.field) << '"' << c.name << '"';
        EXPECT_EQ(record[0x3F], 0x04) << "the byte after the name is untouched";
    }
}

TEST(SongImage, ChannelSettingsAndDefaults)
{
    SongImage song;
    song.channel(3).program = 5;
    song.channel(9).program = 7; // the drum channel gets the drum kit whatever it says
    song.channel(2).volume = 80;
    song.channel(4).pan = 30;
    song.channel(5).pan = 0;
    Bytes record = record0(sngtest::writesong(song));
    for (int c = 0; c < 16; ++c) {
        int program = c == 3 ? 5 : c == 9 ? 128 : 0;
        int volume = c == 2 ? 80 : 100;
        int pan = c == 4 ? 30 : c == 5 ? 0 : 15;
        EXPECT_EQ(field(record, 0x5D + 12 * c, 12), sngtest::writtenchannel(c, program, volume, pan)) << "channel " << c;
    }
    // The defaults are settled in the image itself.
    EXPECT_EQ(song.channel(0).program, 0);
    EXPECT_EQ(song.channel(9).program, 128);
    EXPECT_EQ(song.channel(0).volume, 100);
    EXPECT_EQ(song.channel(0).pan, 15);
}

TEST(SongImage, OtherSongsStayTemplates)
{
    SongImage song;
    song.tempo_ = 99;
    setname(song, "Changed");
    song.channel(0).program = 12;
    Bytes file = sngtest::writesong(song);
    Bytes tmpl = sngtest::expectedtemplate();
    for (int s = 1; s < 10; ++s)
        EXPECT_EQ(Bytes(file.begin() + 16 + 296 * s, file.begin() + 16 + 296 * (s + 1)), tmpl) << "song " << s;
}

// Tracks of several lengths: the address table counts 16-byte units, each
// track is padded with zeros to a multiple of 16, and songs 1 to 9 and the
// extra buffers all point at the end of song 0.
TEST(SongImage, AddressTableAndPadding)
{
    SongImage song;
    Bytes eight = {1, 2, 3, 4, 5, 6, 7, 8};
    sngtest::fill(song.tracks_[1], 0, eight);    // 4 + 8 + 4 + 4 + 4 = 24 bytes, padded to 32
    song.tracks_[1].ensuremeasures(3);
    song.tracks_[2].ensuremeasures(3);           // 3 headers + end record = 16 bytes, no padding
    sngtest::fill(song.tracks_[16], 0, {9, 9, 9, 9}); // 12 bytes, padded to 16

    Bytes file = sngtest::writesong(song);
    ASSERT_EQ(file.size(), 3718u + 32 + 16 + 16);

    unsigned expected[18];
    expected[0] = 0x122D;
    for (int t = 0; t < 17; ++t)
        expected[t + 1] = expected[t] + (t == 1 ? 2 : t == 2 ? 1 : t == 16 ? 1 : 0);
    for (int e = 0; e <= 17; ++e)
        EXPECT_EQ(sngtest::address(file, e), expected[e]) << "entry " << e;
    for (int e = 18; e < 271; ++e)
        EXPECT_EQ(sngtest::address(file, e), 0x122Du + 4) << "entry " << e;

    // Each track starts where its address says: 3718 + 16 * (A - 0x122D).
    auto at = [&](int entry) { return file.begin() + 3718 + 16 * (sngtest::address(file, entry) - 0x122D); };
    Bytes track1 = {0x00, 0x60, 0x00, 0x13, 1, 2, 3, 4, 5, 6, 7, 8, 0x01, 0x60, 0x00, 0x13,
                    0x02, 0x60, 0x00, 0x13, 0x80, 0x71, 0x02, 0x00, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(at(1), at(2)), track1);
    Bytes track2 = {0x00, 0x60, 0x00, 0x13, 0x01, 0x60, 0x00, 0x13, 0x02, 0x60, 0x00, 0x13, 0x80, 0x71, 0x02, 0x00};
    EXPECT_EQ(Bytes(at(2), at(3)), track2);
    Bytes track16 = {0x00, 0x60, 0x00, 0x13, 9, 9, 9, 9, 0x80, 0x71, 0x00, 0x00, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(at(16), at(17)), track16);
}

// A track of 32768 bytes or more: its length is counted in 32 bits, so its
// addresses stay right (in 16 signed bits it would go negative).
TEST(SongImage, TrackLongerThan32767Bytes)
{
    SongImage song;
    song.tracks_[0].ensuremeasures(1);
    for (int i = 0; i < 9000; ++i)
        ASSERT_EQ(sngconv::putnote(song.tracks_[0], {0, 0, 0, 96, 60, 100, false, false}), 1);
    Bytes file = sngtest::writesong(song);
    EXPECT_EQ(song.tracks_[0].writtenlength(), 36008u); // header + 36000 + end record
    EXPECT_EQ(sngtest::address(file, 1), 0x122Du + 2251); // 36016 padded bytes
    EXPECT_EQ(sngtest::address(file, 17), 0x122Du + 2251);
    EXPECT_EQ(file.size(), 3718u + 36016);
}

TEST(SongImage, SetTimesigOnlyOnExistingMeasures)
{
    SongImage song;
    song.tracks_[0].ensuremeasures(2);
    song.tracks_[16].ensuremeasures(1);
    song.settimesig(0, 1, 3, 4);
    song.settimesig(16, 0, 6, 8);
    song.settimesig(0, 2, 3, 4);  // no such measure
    song.settimesig(0, -1, 3, 4); // no such measure
    song.settimesig(17, 0, 3, 4); // no such track
    song.settimesig(1, 0, 3, 4);  // track without measures
    EXPECT_EQ(song.tracks_[0].measure(0)->timesig(), 19);
    EXPECT_EQ(song.tracks_[0].measure(1)->timesig(), 18);
    EXPECT_EQ(song.tracks_[16].measure(0)->timesig(), 37);
    EXPECT_EQ(song.tracks_[1].measurecount(), 0);
}

TEST(SongImage, PutwordIsLowByteFirst)
{
    std::uint8_t b[2];
    sngformat::putword(b, 0x122D);
    EXPECT_EQ(b[0], 0x2D);
    EXPECT_EQ(b[1], 0x12);
}

} // namespace
