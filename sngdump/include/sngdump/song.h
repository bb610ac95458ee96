// A song file decoded: for each of its ten songs the settings of its record
// and per track the measures with their decoded events, together with every
// fault found on the way.
//
//   sngdump::Song song = sngdump::readsong(bytes);
//   for (auto& s : song.songs) ... s.settings.name, s.tracks[t].measures
//   if (!song.valid()) for (auto& p : song.problems) ... p.offset, p.message
//
// Reading never fails: whatever the bytes, readsong() returns what could be
// decoded and lists what is wrong, each fault with the file offset where it
// lies. A song file written by tunepack has no problems.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sngformat/events.h"
#include "sngformat/layout.h"
#include "sngformat/meter.h"
#include "sngformat/record.h"

namespace sngdump {

// One fault in the file, at the offset of the first byte concerned.
struct Problem {
    std::size_t offset = 0;
    std::string message;
};

enum class EventKind : std::uint8_t {
    note,
    pitchbend,
    aftertouch,
    program,
    control,
    polyaftertouch,
    tempo,   // controller 107 on the song-wide track 16
    unknown, // a kind code that has no meaning inside a measure
};

// The 9-bit value that marks a note as begun in an earlier measure (as its
// start) or as going on past this measure (as its length).
using sngformat::continued;

// One 4-byte track event.
struct Event {
    std::size_t offset = 0;              // file offset of the event's first byte
    std::array<std::uint8_t, 4> bytes{}; // the event as stored
    EventKind kind = EventKind::unknown;
    std::uint16_t position = 0; // 9 bits, 96 per beat from the measure's start; a note's start
    // Notes only.
    std::uint8_t key = 0;      // 0..127, 60 = middle C = C4
    std::uint8_t velocity = 0; // as stored: even, 0..126
    std::uint16_t length = 0;  // 9 bits; for a note from an earlier measure, its end position
    // Every other kind: the two data bytes as stored.
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;

    bool fromearlier() const { return kind == EventKind::note && position == continued; }
    bool goeson() const { return kind == EventKind::note && length == continued; }
    // Pitch bend as a signed offset from the centre (-8192..8191).
    int bend() const { return ((data2 & 0x7F) << 7 | (data1 & 0x7F)) - 8192; }
    int controller() const { return data1; }          // control change
    int value() const { return data2; }               // control change
    int program() const { return data1; }             // program change; 128 = drum kit
    int bank() const { return data2; }                // program change: 0 normal, 2 drums
    bool drumkit() const { return data1 == 128 && data2 == 2; }
    int pressure() const { return kind == EventKind::polyaftertouch ? data2 : data1; }
    int polykey() const { return data1; }             // poly aftertouch
    int bpm() const { return sngformat::tempoof(data2); } // tempo
};

// A measure as stored: its header (index and meter code) and its events in
// the stored order.
struct Measure {
    std::size_t offset = 0;      // file offset of the measure header
    std::uint8_t index = 0;      // as stored in the header
    std::uint8_t metercode = sngformat::commontime; // 6 bits: denominator in bits 5..4, numerator - 1 in bits 3..0
    std::vector<Event> events;

    int numerator() const { return sngformat::meternumerator(metercode); }
    // 4, 8 or 16; 0 for a code that names no denominator.
    int denominator() const { return sngformat::meterdenominator(metercode); }
};

struct Track {
    int song = 0;            // 0..9
    int number = 0;          // 0..15 = MIDI channels 1..16, 16 = the song-wide track
    std::size_t offset = 0;  // file offset of the track's first byte
    std::size_t space = 0;   // bytes the address table gives the track
    std::size_t written = 0; // bytes from the first measure header to the end record's last byte
    bool hasend = false;     // an end record was found
    std::uint16_t endindex = 0; // the end record's last-measure index (10 bits)
    std::vector<Measure> measures;

    bool empty() const { return space == 0 && measures.empty(); }
};

// A channel record's program (128 = drum kit), volume and pan (0..30, 15 =
// centre).
using ChannelSetting = sngformat::ChannelValues;

// What a song's record says.
struct Settings {
    std::uint8_t tempobyte = 0x3D; // as stored: beats per minute - 30
    int tempo() const { return sngformat::tempoof(tempobyte); }
    std::string name;          // the name field's bytes up to the first 0x00
    bool templatename = true;  // the field holds the template's "NEW SONG  "
    std::array<ChannelSetting, 16> channels{};
};

using sngformat::addresscount;
using sngformat::songcount;
using sngformat::songwidetrack; // the tracks before it hold MIDI channels 1 to 16
using sngformat::trackcount;
constexpr int drumtrack = sngformat::drumchannel; // MIDI channel 10: its notes are drum sounds

// One of the file's ten songs: its record and its 17 tracks. A song that
// was never written keeps the record of an empty song (the template);
// tunepack writes song 0's record always and that of every other song it
// fills.
struct SongSlot {
    int number = 0;        // 0..9
    bool written = false;  // the record is a written one, not the template
    Settings settings;     // template values when the file is too short
    std::array<Track, trackcount> tracks{};
};

struct Song {
    std::size_t size = 0;         // bytes read
    bool hastables = false;       // the file reaches past the address table
    std::array<std::uint16_t, addresscount> addresses{}; // as stored (0 when the file is too short)
    std::array<bool, songcount> hasdata{};               // per the address table
    std::array<SongSlot, songcount> songs{};
    std::vector<Problem> problems; // in file order

    bool valid() const { return problems.empty(); }
    // The songs sngdump shows: song 0 always, every other song that holds
    // tracks or whose record was written.
    bool shown(int s) const { return s == 0 || (s > 0 && s < songcount && (songs[s].written || hasdata[s])); }
};

// Decodes and checks a whole song file held in memory.
Song readsong(const std::uint8_t* data, std::size_t size);
Song readsong(const std::vector<std::uint8_t>& bytes);

// The faults of a song file; empty for a valid one.
std::vector<Problem> check(const std::vector<std::uint8_t>& bytes);

// The bytes begin with a song file's signature, "KORG9" (whatever follows).
using sngformat::signaturesize;
bool startswithsignature(const std::vector<std::uint8_t>& bytes);

} // namespace sngdump
