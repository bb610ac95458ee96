// Helpers for the tests of the whole conversion: convert a MIDI file made in
// the test and decode the song file that comes out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sngconv/convert.h"
#include "sngdump/describe.h"
#include "sngdump/song.h"
#include "testhelpers.h"
#include "testsupport/smfbuilder.h"
#include "testsupport/tempdir.h"

namespace convtest {

using testsupport::Bytes;
using testsupport::Smf;
using testsupport::Track;
using Lines = std::vector<std::string>;

// What one conversion did.
struct Converted {
    int status = -1;
    std::string messages;    // everything printed, progress lines included
    bool written = false;    // a song file exists at the target
    Bytes file;              // its bytes
    sngdump::Song song;      // decoded
};

// Converts `midi` (written to a file "in.mid") into "out.sng" in `dir`.
inline Converted convertin(const testsupport::TempDir& dir, const Bytes& midi)
{
    std::string in = dir.write("in.mid", midi);
    std::string out = dir.file("out.sng");
    sngtest::CapturedMessages captured;
    Converted c;
    c.status = sngconv::convert(in.c_str(), out.c_str(), captured.messages);
    c.messages = captured.text();
    std::FILE* probe = std::fopen(out.c_str(), "rb");
    c.written = probe != nullptr;
    if (probe)
        std::fclose(probe);
    if (c.written) {
        c.file = testsupport::TempDir::read(out);
        c.song = sngdump::readsong(c.file);
    }
    return c;
}

inline Converted convert(const Bytes& midi)
{
    testsupport::TempDir dir;
    return convertin(dir, midi);
}

// The bytes of a file in hex, as a fixture is written.
inline std::string hexof(const Bytes& bytes)
{
    std::string hex;
    for (std::uint8_t b : bytes) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    return hex;
}

// The messages without the progress lines (those end in "\r").
inline std::string diagnostics(const std::string& messages)
{
    std::string out, line;
    for (char ch : messages) {
        line += ch;
        if (ch == '\r')
            line.clear();
        else if (ch == '\n') {
            out += line;
            line.clear();
        }
    }
    return out + line;
}

// The progress lines of the loading passes, in order.
inline Lines passlines(const std::string& messages)
{
    Lines out;
    std::string line;
    for (char ch : messages) {
        line += ch;
        if (ch == '\r' || ch == '\n') {
            if (line.rfind("load midi channel", 0) == 0)
                out.push_back(line);
            line.clear();
        }
    }
    return out;
}

// "@96 note C4 (60) velocity 100 length 96"; a note from an earlier measure
// shows "@-".
inline std::string eventtext(const sngdump::Event& e)
{
    std::string at = e.fromearlier() ? "@-" : "@" + std::to_string(e.position);
    return at + " " + sngdump::describe(e);
}

// The events of one measure of a track; empty when the track has no such
// measure.
inline Lines measureevents(const sngdump::Song& song, int track, int measure)
{
    Lines out;
    for (const sngdump::Measure& m : song.songs[0].tracks.at(track).measures)
        if (m.index == measure)
            for (const sngdump::Event& e : m.events)
                out.push_back(eventtext(e));
    return out;
}

// Every event of a track, each with its measure: "m1 @0 ...".
inline Lines trackevents(const sngdump::Song& song, int track)
{
    Lines out;
    for (const sngdump::Measure& m : song.songs[0].tracks.at(track).measures)
        for (const sngdump::Event& e : m.events)
            out.push_back("m" + std::to_string(m.index) + " " + eventtext(e));
    return out;
}

// The meter of every measure of a track: "4/4", "3/4", ...
inline Lines meters(const sngdump::Song& song, int track)
{
    Lines out;
    for (const sngdump::Measure& m : song.songs[0].tracks.at(track).measures)
        out.push_back(sngdump::metertext(m));
    return out;
}

// A format 1 file: the conductor track, then one track per entry.
inline Bytes format1(int division, const Track& conductor, const std::vector<Track>& tracks)
{
    Smf smf(1, division);
    smf.track(conductor);
    for (const Track& t : tracks)
        smf.track(t);
    return smf.bytes();
}

} // namespace convtest
