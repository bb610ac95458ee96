// Whatever the bytes, reading returns: no crash, no read out of bounds (the
// sanitizer build watches), no endless loop, every offset inside the file.
#include "minijson.h"
#include "songbuilder.h"

#include "sngformat/layout.h"
#include "sngdump/output.h"
#include "sngdump/describe.h"
#include "sngdump/song.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

using namespace songtest;

namespace {

SongFile richsong()
{
    Track t = emptymeasures(3);
    t.measures[0].events = {note(0, 60, 100, 96), notegoeson(300, 62, 90), control(5, 10, 64)};
    t.measures[1].events = {notefromearlier(62, 90, 510), pitch(7, 100)};
    t.measures[2].events = {notefromearlier(62, 90, 20), program(0, 3), aftertouch(1, 2), polyaftertouch(3, 4, 5)};
    SongFile f;
    f.name("ROBUST").track(0, t).track(9, Track{{measure({drumkit(0)})}}).track(16, Track{{measure({tempo(1, 99)})}});
    return f;
}

// Reads the bytes, prints them both ways (the JSON must parse), and checks
// that every offset named lies in the file or at its end.
void readall(const Bytes& file, const std::string& what)
{
    sngdump::Song song = sngdump::readsong(file);
    std::ostringstream text, json;
    sngdump::printtext(text, song, "x.sng");
    sngdump::printjson(json, song, "x.sng");
    Json parsed;
    ASSERT_TRUE(JsonParser(json.str()).parse(parsed)) << what;
    for (const auto& p : song.problems)
        ASSERT_LE(p.offset, file.size()) << what << ": " << p.message;
    for (const auto& t : song.songs[0].tracks)
        for (const auto& m : t.measures)
            for (const auto& e : m.events)
                ASSERT_LE(e.offset + 4, file.size()) << what;
}

} // namespace

TEST(SngdumpRobust, EveryTruncation)
{
    Bytes file = richsong().bytes();
    for (std::size_t n = 0; n < file.size(); ++n) {
        Bytes cut(file.begin(), file.begin() + n);
        readall(cut, "cut at " + std::to_string(n));
        EXPECT_FALSE(sngdump::readsong(cut).valid()) << n;
    }
}

TEST(SngdumpRobust, EveryByteChanged)
{
    // Every byte but those of songs 2 to 9, which are read like song 1's.
    Bytes file = richsong().bytes();
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (i == recordsat + 2 * recordlength)
            i = extraat;
        for (int flip : {0x01, 0x80, 0xFF}) {
            Bytes damaged = file;
            damaged[i] ^= std::uint8_t(flip);
            readall(damaged, "byte " + std::to_string(i));
        }
    }
}

TEST(SngdumpRobust, AddressTablesPointingAnywhere)
{
    // Entries below the first address, past the end of the file, at the top
    // of the address range, backwards, and every track claiming all of it.
    const int values[] = {0, 1, 0x122C, 0x122D, 0x122E, 0x1240, 0x7FFF, 0x8000, 0xFFFE, 0xFFFF};
    Bytes file = richsong().bytes();
    for (int entry : {0, 1, 2, 9, 10, 16, 17, 18, 170, 270}) {
        for (int v : values) {
            Bytes damaged = file;
            damaged[addressesat + 2 * entry] = std::uint8_t(v & 0xFF);
            damaged[addressesat + 2 * entry + 1] = std::uint8_t(v >> 8);
            readall(damaged, "entry " + std::to_string(entry) + " = " + std::to_string(v));
        }
    }
    for (int v : values) {
        Bytes damaged = file;
        for (int k = 1; k < 271; ++k) {
            damaged[addressesat + 2 * k] = std::uint8_t(v & 0xFF);
            damaged[addressesat + 2 * k + 1] = std::uint8_t(v >> 8);
        }
        readall(damaged, "all entries " + std::to_string(v));
    }
}

TEST(SngdumpRobust, RandomBytesBehindAValidFront)
{
    std::mt19937 random(12345);
    Bytes front = SongFile().bytes();
    for (int round = 0; round < 200; ++round) {
        Bytes file = front;
        std::size_t extra = random() % 4000;
        for (std::size_t i = 0; i < extra; ++i)
            file.push_back(std::uint8_t(random()));
        // Tables that spread the random bytes over the tracks.
        int address = 0x122D;
        for (int k = 1; k < 271; ++k) {
            if (k <= 17)
                address += int(random() % (extra / 16 / 8 + 2));
            file[addressesat + 2 * k] = std::uint8_t(address & 0xFF);
            file[addressesat + 2 * k + 1] = std::uint8_t(address >> 8);
        }
        readall(file, "round " + std::to_string(round));
        for (std::size_t i = 0; i < 30; ++i)
            file[random() % file.size()] = std::uint8_t(random());
        readall(file, "round " + std::to_string(round) + " damaged");
    }
}

TEST(SngdumpRobust, LargestAndLongerFiles)
{
    // A file as long as 16-bit addresses reach, all of it one track of
    // zeros; and one byte more.
    Bytes file = SongFile().bytes();
    file.resize(sngformat::maxfilesize, 0);
    for (int k = 1; k < 271; ++k) {
        file[addressesat + 2 * k] = 0xFF;
        file[addressesat + 2 * k + 1] = 0xFF;
    }
    sngdump::Song song = sngdump::readsong(file);
    EXPECT_EQ(song.songs[0].tracks[0].space, sngformat::maxfilesize - 3718);
    EXPECT_EQ(song.problems.size(), 1001u);
    file.push_back(0);
    song = sngdump::readsong(file);
    bool toolong = false;
    for (const auto& p : song.problems)
        toolong = toolong || (p.offset == sngformat::maxfilesize && p.message.find("16-bit addresses") != std::string::npos);
    EXPECT_TRUE(toolong) << sngdump::problemlines(song);
}
