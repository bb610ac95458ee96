// Builds song files for tests from readable parts, byte for byte as
// tunepack writes them:
//
//   SongFile song;
//   song.tempo(150).name("DEMO").channel(0, 5, 90, 20)
//       .track(0, Track{{measure({note(0, 60, 100, 96)}), measure({}, 0x12)}});
//   Bytes file = song.bytes();
//
// The fixed bytes (header, template record, channel records) are written
// out here on their own, not taken from the reader, so that a slip in
// either shows up as a test failure.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace songtest {

using Bytes = std::vector<std::uint8_t>;
using Ev = std::array<std::uint8_t, 4>;

constexpr std::size_t recordsat = 16;
constexpr std::size_t recordlength = 296;
constexpr std::size_t extraat = 2976;
constexpr std::size_t addressesat = 3176;
constexpr std::size_t tracksat = 3718;
constexpr int firstaddress = 0x122D;

inline Bytes hexbytes(const std::string& text)
{
    Bytes out;
    std::istringstream in(text);
    std::string item;
    while (in >> item)
        out.push_back(static_cast<std::uint8_t>(std::stoul(item, nullptr, 16)));
    return out;
}

// ---- events ----------------------------------------------------------------

inline Ev raw(int b0, int b1, int b2, int b3)
{
    return {std::uint8_t(b0), std::uint8_t(b1), std::uint8_t(b2), std::uint8_t(b3)};
}
// A note: start position, key, velocity, length (510 = goes on; as a start, 510 = from an earlier measure).
inline Ev note(int pos, int key, int velocity, int length)
{
    return raw(pos & 0xFF, 0x80 | (velocity & 0x7E) | ((pos >> 8) & 1), length & 0xFF,
               ((key & 0x7F) << 1) | ((length >> 8) & 1));
}
inline Ev notefromearlier(int key, int velocity, int end) { return note(510, key, velocity, end); }
inline Ev notegoeson(int pos, int key, int velocity) { return note(pos, key, velocity, 510); }
// Every other kind: kind code 1..5 in bits 6..4 of byte 1.
inline Ev kind(int code, int pos, int data1, int data2)
{
    return raw(pos & 0xFF, (code << 4) | ((pos >> 8) & 1), data1, data2);
}
inline Ev pitch(int pos, int value) { return kind(1, pos, value & 0x7F, (value >> 7) & 0x7F); }
inline Ev aftertouch(int pos, int pressure) { return kind(2, pos, pressure, 0); }
inline Ev program(int pos, int number, int bankcode = 0) { return kind(3, pos, number, bankcode); }
inline Ev drumkit(int pos) { return program(pos, 128, 2); }
inline Ev control(int pos, int controller, int value) { return kind(4, pos, controller, value); }
inline Ev polyaftertouch(int pos, int key, int pressure) { return kind(5, pos, key, pressure); }
inline Ev tempo(int pos, int bpm) { return control(pos, 107, bpm - 30); }

// ---- tracks ------------------------------------------------------------------

struct Measure {
    std::vector<Ev> events;
    int meter = 0x13; // 4/4
};
inline Measure measure(std::initializer_list<Ev> events, int meter = 0x13) { return Measure{events, meter}; }

struct Track {
    std::vector<Measure> measures;
    // A fault to show: write measures above 255 too, with the low byte of
    // their index in the header.
    bool writeabove255 = false;

    // The track's bytes as written: header and events of each measure up to
    // index 255, then the end record with the last index; no padding.
    Bytes bytes() const
    {
        Bytes out;
        if (measures.empty())
            return out;
        for (std::size_t i = 0; i < measures.size() && (i < 256 || writeabove255); ++i) {
            const Measure& m = measures[i];
            Ev header = raw(int(i), 0x60, 0x00, m.meter & 0x3F);
            out.insert(out.end(), header.begin(), header.end());
            for (const Ev& e : m.events)
                out.insert(out.end(), e.begin(), e.end());
        }
        const int last = int(measures.size()) - 1;
        Ev end = raw(0x80, 0x71, last & 0xFF, (last >> 8) & 0x03);
        out.insert(out.end(), end.begin(), end.end());
        return out;
    }
};

// `count` empty 4/4 measures.
inline Track emptymeasures(int count)
{
    Track t;
    t.measures.resize(count);
    return t;
}

// ---- the whole file ------------------------------------------------------------

// The song record every song starts from, in rows of the record's layout.
inline Bytes templaterecord()
{
    static const char* const rows[] = {
        "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F",          // 0x000
        "01 01 01 01 01 01 01 01 01 01 05 01 01 01 01 01",          // 0x010
        "02 02 02 02 02 02 02 02 02 00 02 02 02 02 02 02",          // 0x020
        "13",                                                       // 0x030
        "3D",                                                       // 0x031 tempo byte
        "00 00 FF",                                                 // 0x032
        "4E 45 57 20 53 4F 4E 47 20 20",                            // 0x035 "NEW SONG  "
        "04 01 13 64 64 64 64 44 44 3F 12 00 1F 3C 3E 00 FF FD 00 00 63 0A 03 00 1A 00 04 04 00 00", // 0x03F
        "23 64 00 00 0C 09 2F 00 7F 01 8F 00",                      // 0x05D channel 0
        "11 6E 00 00 0B 99 7F 00 7F 01 0F 01",
        "53 69 00 00 12 39 7F 00 7F 01 8F 02",
        "1D 50 00 00 13 39 7F 00 7F 01 8F 03",
        "32 50 00 00 17 98 7F 00 7F 01 8F 04",
        "7E 5A 00 00 0B 99 7F 00 7F 01 8F 05",
        "4D 64 00 00 06 99 7F 00 7F 01 8F 06",
        "00 64 00 00 0F 22 7F 00 7F 01 8F 07",
        "80 7F 00 00 0F 62 7F 00 7F 01 8F 08",
        "80 7F 00 00 0F 62 7F 00 7F 01 8F 09",
        "80 7F 00 00 10 62 7F 00 7F 01 8F 0A",
        "00 64 00 00 0F 22 7F 00 7F 01 8F 0B",
        "00 64 00 00 0F 22 7F 00 7F 01 8F 0C",
        "00 64 00 00 0F 22 7F 00 7F 01 8F 0D",
        "00 64 00 00 0F 22 7F 00 7F 01 8F 0E",
        "00 64 00 00 0F 22 7F 00 7F 01 8F 0F",                      // channel 15
        "04 04 00 00 00 00 63 01 02 00 00",                         // 0x11D
    };
    Bytes record;
    for (const char* row : rows) {
        Bytes b = hexbytes(row);
        record.insert(record.end(), b.begin(), b.end());
    }
    return record;
}

// Songs 1 to 9 hold the template record and no tracks unless song() puts a
// song there.
class SongFile {
public:
    SongFile()
    {
        for (int c = 0; c < 16; ++c)
            songs_[0].channels[c] = {c == 9 ? 128 : 0, 100, 15};
        songs_[0].written = true;
    }

    SongFile& tempo(int bpm) { songs_[0].tempo = bpm; return *this; }
    SongFile& name(const std::string& n) { songs_[0].name = n; return *this; }
    SongFile& channel(int c, int program, int volume, int pan)
    {
        songs_[0].channels[c] = {c == 9 ? 128 : program, volume, pan};
        return *this;
    }
    SongFile& track(int t, const Track& track) { songs_[0].tracks[t] = track; return *this; }
    // Puts song 0 of `other` (its record and tracks) into song s (1 to 9).
    SongFile& song(int s, const SongFile& other)
    {
        songs_[s] = other.songs_[0];
        return *this;
    }

    // Where track t of song s begins in the file.
    std::size_t trackoffset(int t, int s = 0) const
    {
        std::size_t at = tracksat;
        for (int k = 0; k < 17 * s + t; ++k)
            at += padded(songs_[k / 17].tracks[k % 17].bytes().size());
        return at;
    }
    static std::size_t padded(std::size_t n) { return (n + 15) / 16 * 16; }
    // Where the record of song s begins.
    static std::size_t recordoffset(int s) { return recordsat + recordlength * s; }

    Bytes bytes() const
    {
        Bytes out = hexbytes("4B 4F 52 47 39 01 01 00 00 00 00 00 00 00 00 00");
        for (const Part& p : songs_) {
            Bytes record = p.record();
            out.insert(out.end(), record.begin(), record.end());
        }
        for (int k = 0; k < 100; ++k) {
            out.push_back(0x13);
            out.push_back(0x00);
        }
        // Address table: track starts in 16-byte units, song after song,
        // then the extra buffers, all empty, at the end of song 9.
        Bytes data;
        std::vector<int> addresses{firstaddress};
        for (const Part& p : songs_) {
            for (const Track& t : p.tracks) {
                Bytes b = t.bytes();
                b.resize(padded(b.size()), 0x00);
                data.insert(data.end(), b.begin(), b.end());
                addresses.push_back(addresses.back() + int(b.size() / 16));
            }
        }
        while (addresses.size() < 271)
            addresses.push_back(addresses.back());
        for (int a : addresses) {
            out.push_back(std::uint8_t(a & 0xFF));
            out.push_back(std::uint8_t(a >> 8));
        }
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }

private:
    struct Part {
        bool written = false; // else the template record
        int tempo = 120;
        std::string name;
        std::array<std::array<int, 3>, 16> channels{};
        std::array<Track, 17> tracks{};

        Bytes record() const
        {
            Bytes rec = templaterecord();
            if (!written)
                return rec;
            rec[0x31] = static_cast<std::uint8_t>(tempo - 30);
            if (!name.empty()) {
                for (std::size_t i = 0; i < 10; ++i)
                    rec[0x35 + i] = i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0;
            }
            for (int c = 0; c < 16; ++c) {
                Bytes ch = hexbytes("00 00 00 00 00 22 7F 00 7F 01 BF 00");
                ch[0] = std::uint8_t(channels[c][0]);
                ch[1] = std::uint8_t(channels[c][1]);
                ch[4] = std::uint8_t(channels[c][2]);
                ch[11] = std::uint8_t(c);
                std::copy(ch.begin(), ch.end(), rec.begin() + 0x5D + 12 * c);
            }
            return rec;
        }
    };
    std::array<Part, 10> songs_{};
};

} // namespace songtest
