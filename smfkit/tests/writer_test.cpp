// MidiWriter: the bytes it writes, what the library's reader reads back,
// refusals, variable-length quantities of every size, write failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "recorder.h"
#include "smfkit/midiwriter.h"
#include "testsupport/tempdir.h"

namespace {

using smfkit::MidiWriter;
using smftest::Bytes;
using smftest::SingleRecorder;
using testsupport::Smf;
using testsupport::Track;

// Checks the writer from both sides: its bytes are compared with files put together by Smf and
// Track, and files it wrote are read back through a SingleRecorder. Many tests hand a lambda to
// written(), which runs it on a writer for a temporary file, requires finish() to succeed and
// returns the bytes; readback() turns such bytes into timed calls. Writer calls go in the order
// header, starttrack, events, endtrack, finish. The writer takes times counted from the start of
// the track, while Track takes the distance from the previous event, so the same music has
// different numbers on the two sides.
Bytes sysexdata(std::size_t n)
{
    Bytes b(n);
    // Data bytes stay below 0x80 and the last one is the 0xF7 that ends a system exclusive
    // message. A size of 3 gives 00 01 F7, a size of 1 gives F7 alone, and 0 gives no bytes.
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>(i % 128);
    if (n > 0)
        b[n - 1] = 0xF7;
    return b;
}

// Writes a file with `write` and returns its bytes.
template <class Write>
Bytes written(Write write)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("w.mid");
    {
        MidiWriter w(path.c_str());
        EXPECT_TRUE(w.isopen());
        write(w);
        // finish() also ends a track that is still open, so a lambda may leave out endtrack().
        EXPECT_EQ(w.finish(), 1);
    }
    return testsupport::TempDir::read(path);
}

// What the library's single-track reader reports of a file, with times.
std::vector<std::string> readback(const Bytes& bytes)
{
    testsupport::TempDir dir;
    const std::string path = dir.write("r.mid", bytes);
    SingleRecorder r(path.c_str());
    // With this option the tests expect controller events as control(), for example
    // control(9,10,127) and not pan(9,127).
    r.setoptions(smfkit::option::allcontrols);
    r.quiet = {"progress", "deltatime", "trackstart", "trackend", "endoffile"};
    const int result = r.read();
    std::vector<std::string> out = r.timedcalls(true);
    out.push_back("read=" + std::to_string(result));
    return out;
}

TEST(MidiWriter, WritesWhatTheAssemblerWrites)
{
    const Bytes s = sysexdata(6);
    Bytes got = written([&](MidiWriter& w) {
        // No track count is given. The expected file holds two tracks, so the writer has to count
        // them itself and complete the header later.
        EXPECT_EQ(w.header(1, 480), 1);
        EXPECT_EQ(w.starttrack(), 1);
        EXPECT_EQ(w.trackname(0, "Song"), 1);
        EXPECT_EQ(w.tempo(0, 500000), 1);
        // Takes the denominator itself, 8, whereas the assembler below takes the stored power of
        // two, 3.
        EXPECT_EQ(w.timesignature(0, 6, 8), 1);
        // Three flats are stored as a signed byte: -3 becomes 0xFD, which the assembler is given
        // directly.
        EXPECT_EQ(w.keysignature(0, -3, 1), 1);
        EXPECT_EQ(w.tempo(1920, 400000), 1);
        EXPECT_EQ(w.endtrack(3840), 1);
        EXPECT_EQ(w.starttrack(), 1);
        EXPECT_EQ(w.program(0, 2, 32), 1);
        EXPECT_EQ(w.control(0, 2, 7, 100), 1);
        EXPECT_EQ(w.noteon(0, 2, 36, 90), 1);
        EXPECT_EQ(w.noteoff(480, 2, 36, 64), 1);
        EXPECT_EQ(w.pitchbend(500, 2, 8192 + 300), 1);
        EXPECT_EQ(w.aftertouch(510, 2, 40), 1);
        EXPECT_EQ(w.polyaftertouch(510, 2, 36, 50), 1);
        EXPECT_EQ(w.sysex(600, s.data(), static_cast<std::uint32_t>(s.size())), 1);
        const std::uint8_t more[] = {0x01, 0xF7};
        // An escape is stored as F7, the length and the data, which gives F7 02 01 F7 here; the
        // closing F7 is part of the data.
        EXPECT_EQ(w.sysexescape(600, more, 2), 1);
        EXPECT_EQ(w.meta(600, 0x7F, more, 2), 1); // a sequencer-specific event
        // Without a time the track ends at its last event, here 600, so the delta is 0.
        EXPECT_EQ(w.endtrack(), 1);
    });
    Track conductor, music;
    conductor.trackname(0, "Song").tempo(0, 500000).timesig(0, 6, 3).keysig(0, 0xFD, 1).tempo(1920, 400000).end(1920);
    music.program(0, 2, 32).control(0, 2, 7, 100).noteon(0, 2, 36, 90).noteoff(480, 2, 36, 64);
    // Deltas of the times above: 500 - 480 = 20, 510 - 500 = 10, 510 - 510 = 0 and 600 - 510 = 90.
    music.pitchbend(20, 2, 8192 + 300).aftertouch(10, 2, 40).polyaftertouch(0, 2, 36, 50).sysex(90, s);
    music.event(0, {0xF7, 0x02, 0x01, 0xF7}).meta(0, 0x7F, Bytes{0x01, 0xF7}).end(0);
    EXPECT_EQ(got, Smf(1, 480).track(conductor).track(music).bytes());
}

TEST(MidiWriter, RunningStatusLeavesOutRepeatedStatusBytes)
{
    const Bytes s = sysexdata(3);
    Bytes got = written([&](MidiWriter& w) {
        w.setrunningstatus(true);
        w.header(0, 96);
        w.starttrack();
        w.noteon(0, 0, 60, 100);
        w.noteon(0, 0, 64, 100);
        // A note-on with velocity 0 keeps the note-on status, so the byte can be left out; the
        // reader reports it as a note-off.
        w.noteon(96, 0, 60, 0);
        w.noteoff(96, 0, 64); // another status byte
        w.noteoff(100, 0, 67);
        w.noteoff(100, 1, 67); // another channel
        w.sysex(100, s.data(), 3);
        w.noteoff(100, 1, 69); // after system exclusive the status is written again
        w.trackname(100, "x");
        w.noteoff(100, 1, 70); // and after a meta event
        w.program(100, 1, 5);
        w.program(100, 1, 6);
        w.endtrack();
    });
    Track t;
    // running() adds a delta and data bytes without a status byte. The note-off at 100 follows one
    // at 96 on the same channel, so it becomes a delta of 4 with 67 and 0.
    t.noteon(0, 0, 60, 100).running(0, {64, 100}).running(96, {60, 0}).noteoff(0, 0, 64).running(4, {67, 0});
    t.noteoff(0, 1, 67).sysex(0, s).noteoff(0, 1, 69).trackname(0, "x").noteoff(0, 1, 70).program(0, 1, 5);
    t.running(0, {6}).end();
    EXPECT_EQ(got, Smf(0, 96).track(t).bytes());
    // The reader sees the same events as without running status.
    EXPECT_EQ(readback(got),
              (std::vector<std::string>{"header(0,1,96)@0/0", "noteon(0,60,100)@0/1", "noteon(0,64,100)@0/1",
                                        "noteoff(0,60,0)@96/1", "noteoff(0,64,0)@96/1", "noteoff(0,67,0)@100/1",
                                        "noteoff(1,67,0)@100/1", "sysex(3)[00 01 F7]@100/1", "noteoff(1,69,0)@100/1",
                                        "text(3,1)[trackname:x]@100/1", "noteoff(1,70,0)@100/1", "program(1,5)@100/1",
                                        "program(1,6)@100/1", "endoftrack()@100/1", "read=1"}));
}

TEST(MidiWriter, ReadsBackEventForEvent)
{
    struct Case {
        const char* what;
        int format;
        std::uint16_t division;
        bool runningstatus;
    } cases[] = {
        {"format 1, 96 per beat", 1, 96, false},
        {"format 0, 480 per beat, running status", 0, 480, true},
        {"format 2, 1 per beat", 2, 1, false},
        {"format 1, 32767 per beat, running status", 1, 32767, true},
    };
    for (const Case& c : cases) {
        const bool onetrack = c.format == 0;
        Bytes file = written([&](MidiWriter& w) {
            w.setrunningstatus(c.runningstatus);
            w.header(c.format, c.division);
            w.starttrack();
            w.trackname(0, "Conductor");
            w.tempo(0, 600000);
            w.timesignature(0, 3, 4, 24, 8);
            w.timesignature(0, 7, 16, 6, 8);
            if (!onetrack) {
                w.endtrack(400);
                // Time starts again at 0 in a new track, although the first one ended at 400.
                w.starttrack();
            }
            w.program(0, 9, 0);
            w.control(0, 9, 10, 127);
            w.noteon(10, 9, 36, 127);
            w.noteon(10, 9, 42, 1);
            w.noteoff(20, 9, 36);
            w.noteoff(20, 9, 42, 127);
            w.pitchbend(30, 0, 0);
            w.pitchbend(30, 0, 16383);
            w.aftertouch(40, 15, 127);
            w.polyaftertouch(50, 15, 127, 0);
            // The message that switches General MIDI on, without the leading F0. The reader
            // reports gmsystemon() instead of sysex().
            const std::uint8_t gm[] = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
            w.sysex(60, gm, sizeof gm);
            w.text(70, 5, "la");
            w.keysignature(80, 7, 0);
            w.endtrack(1000);
        });
        const std::string n = onetrack ? "1" : "2";
        std::vector<std::string> expected{
            "header(" + std::to_string(c.format) + "," + (onetrack ? "1" : "2") + "," + std::to_string(c.division) + ")@0/0",
            "text(3,9)[trackname:Conductor]@0/1",
            "tempo(600000)@0/1",
            "timesignature(3,4,24,8)@0/1",
            "timesignature(7,16,6,8)@0/1",
        };
        if (!onetrack)
            expected.push_back("endoftrack()@400/1");
        for (const char* e : {"program(9,0)@0/", "control(9,10,127)@0/", "noteon(9,36,127)@10/", "noteon(9,42,1)@10/",
                              "noteoff(9,36,0)@20/", "noteoff(9,42,127)@20/", "pitchbend(0,0)@30/",
                              "pitchbend(0,16383)@30/", "aftertouch(15,127)@40/", "polyaftertouch(15,127,0)@50/",
                              "gmsystemon()@60/", "text(5,2)[lyric:la]@70/", "keysignature(7,0)@80/",
                              "endoftrack()@1000/"})
            expected.push_back(e + n);
        expected.push_back("read=1");
        EXPECT_EQ(readback(file), expected) << c.what;
    }
}

TEST(MidiWriter, DivisionWordIsStoredAsGiven)
{
    for (std::uint16_t division : {std::uint16_t(1), std::uint16_t(96), std::uint16_t(0x7FFF), std::uint16_t(0xE728),
                                   std::uint16_t(0xFFFF)}) {
        Bytes file = written([&](MidiWriter& w) {
            EXPECT_EQ(w.header(1, division), 1);
            w.starttrack();
        });
        ASSERT_GE(file.size(), 14u);
        // The division is the last field of the 14-byte header chunk, at offset 12, high byte
        // first: 0xE728 gives E7 and 28.
        EXPECT_EQ(file[12], division >> 8) << division;
        EXPECT_EQ(file[13], division & 0xFF) << division;
    }
}

TEST(MidiWriter, VariableLengthQuantitiesOfEverySize)
{
    // A quantity holds seven bits in each byte, and every byte but the last has its top bit set.
    // 0x80 is 1 * 128 + 0 and so becomes 81 00. Four bytes hold 28 bits, which makes 0x0FFFFFFF
    // the limit.
    struct Case {
        const char* what;
        std::uint32_t value;
        Bytes bytes; // empty: cannot be written
    } cases[] = {
        {"zero", 0, {0x00}},
        {"largest of one byte", 0x7F, {0x7F}},
        {"smallest of two bytes", 0x80, {0x81, 0x00}},
        {"two bytes", 0x2000, {0xC0, 0x00}},
        {"largest of two bytes", 0x3FFF, {0xFF, 0x7F}},
        {"smallest of three bytes", 0x4000, {0x81, 0x80, 0x00}},
        {"largest of three bytes", 0x1FFFFF, {0xFF, 0xFF, 0x7F}},
        {"smallest of four bytes", 0x200000, {0x81, 0x80, 0x80, 0x00}},
        {"largest pause the reader takes", 0xFFFFFF, {0x87, 0xFF, 0xFF, 0x7F}},
        {"four bytes", 0x08000000, {0xC0, 0x80, 0x80, 0x00}},
        {"largest", 0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
        {"one more than the largest", 0x10000000, {}},
        {"far beyond", 0xFFFFFFFF, {}},
    };
    for (const Case& c : cases) {
        std::uint8_t out[4] = {};
        // Returns the number of bytes used, or 0 for a value over 28 bits, which matches the empty
        // list in the table.
        const int n = smfkit::encodevarlen(c.value, out);
        EXPECT_EQ(Bytes(out, out + n), c.bytes) << c.what;

        // As a delta time: the bytes in the file, the time the reader reads.
        testsupport::TempDir dir;
        const std::string path = dir.file("v.mid");
        int written = 0;
        {
            MidiWriter w(path.c_str());
            w.header(1, 32767);
            w.starttrack();
            w.tempo(0, 1); // a microsecond per beat: long pauses are short
            written = w.noteon(c.value, 0, 60, 100);
            w.finish();
        }
        EXPECT_EQ(written, c.bytes.empty() ? 0 : 1) << c.what;
        if (c.bytes.empty())
            continue;
        Bytes file = testsupport::TempDir::read(path);
        // The file header takes 14 bytes and the track header 8. The tempo event takes 7: a delta
        // of one byte, FF 51 03 and three data bytes. The delta under test starts at offset 29.
        const std::ptrdiff_t at = 22 + 7; // after the headers and the tempo
        ASSERT_GE(file.size(), at + c.bytes.size()) << c.what;
        EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + static_cast<std::ptrdiff_t>(c.bytes.size())), c.bytes)
            << c.what;
        // The reader takes 2^24 units or more for damage, whatever the tempo.
        SingleRecorder r(path.c_str());
        r.only = {"noteon"};
        r.quiet = {};
        r.read();
        ASSERT_FALSE(r.log.empty()) << c.what;
        // 0x08000000 and 0x0FFFFFFF come here: the writer accepts them, but the reader warns
        // first, and add() logs warnings whatever `only` holds. 0xFFFFFF is still read normally.
        if (c.value >= 0x1000000) {
            EXPECT_EQ(r.log[0].call, "warning: Unrealistic large pause found") << c.what;
            continue;
        }
        EXPECT_EQ(r.log[0].call, "noteon(0,60,100)") << c.what;
        EXPECT_EQ(static_cast<std::uint32_t>(r.log[0].time), c.value) << c.what;
    }
}

TEST(MidiWriter, LengthsOfEverySizeReadBack)
{
    // System exclusive and meta events whose lengths take one to three
    // bytes, larger than the 1024-byte window.
    for (std::uint32_t length : {1u, 127u, 128u, 1023u, 1024u, 1025u, 16383u, 16384u, 70000u}) {
        const Bytes s = sysexdata(length);
        Bytes file = written([&](MidiWriter& w) {
            w.header(1, 96);
            w.starttrack();
            EXPECT_EQ(w.sysex(0, s.data(), length), 1) << length;
            EXPECT_EQ(w.meta(5, 0x7F, s.data(), length), 1) << length;
            w.noteon(10, 0, 60, 100);
            w.endtrack();
        });
        std::uint8_t v[4];
        // A system exclusive event takes a delta, F0, the length and the data; a meta event has
        // one more byte for its type. For 128 bytes n is 2, so the file has 14 + 8 + 132 + 133 + 4
        // + 4 = 295 bytes.
        const int n = smfkit::encodevarlen(length, v);
        // Header, track header, two events, the note, the end.
        EXPECT_EQ(file.size(), 14u + 8u + (2u + n + length) + (3u + n + length) + 4u + 4u) << length;
        testsupport::TempDir dir;
        const std::string path = dir.write("l.mid", file);
        SingleRecorder reader(path.c_str());
        reader.only = {"sysex", "sysexfile", "meta", "metafile", "noteon", "endoftrack"};
        reader.quiet = {};
        EXPECT_EQ(reader.read(), 1) << length;
        // Data that do not fit the reader's window come as file offsets.
        std::vector<std::string> calls;
        for (const smftest::Entry& e : reader.log) {
            std::string name = e.call.substr(0, e.call.find('('));
            // Cutting off the four letters of "file" makes both forms of a callback look alike, so
            // one expected list serves every length.
            if (name == "sysexfile" || name == "metafile")
                name.resize(name.size() - 4);
            calls.push_back(name + "@" + std::to_string(e.time));
        }
        EXPECT_EQ(calls, (std::vector<std::string>{"sysex@0", "meta@5", "noteon@10", "endoftrack@10"})) << length;
    }
}

TEST(MidiWriter, ManyEventsOverManyWindows)
{
    // 20,000 notes over two tracks: the chunk lengths are put in place after
    // the window has moved far on.
    Bytes file = written([&](MidiWriter& w) {
        w.header(1, 96);
        for (int t = 0; t < 2; ++t) {
            w.starttrack();
            for (std::uint32_t i = 0; i < 10000; ++i) {
                // Keys run from 60 to 71. Each note-off comes 5 units after its note-on and the
                // next note 5 later, so each delta fits one byte and each event takes four.
                w.noteon(i * 10, t, 60 + static_cast<int>(i % 12), 100);
                w.noteoff(i * 10 + 5, t, 60 + static_cast<int>(i % 12));
            }
            w.endtrack();
        }
    });
    testsupport::TempDir dir;
    const std::string path = dir.write("m.mid", file);
    SingleRecorder r(path.c_str());
    r.only = {"header", "trackstart", "noteoff", "endoftrack"};
    r.quiet = {};
    EXPECT_EQ(r.read(), 1);
    // Messages are logged in spite of `only`, so this also makes sure that none of them adds to
    // the count below.
    EXPECT_EQ(r.messages(), std::vector<std::string>{});
    ASSERT_EQ(r.log.size(), 1u + 2u * (1u + 10000u + 1u));
    EXPECT_EQ(r.log[0].call, "header(1,2,96)");
    EXPECT_EQ(r.log[1].call, "trackstart(1,80004,0)"); // 10000 * (4 + 4) bytes and the end
    EXPECT_EQ(r.log.back().call, "endoftrack()");
    EXPECT_EQ(r.log.back().time, 99995);
}

TEST(MidiWriter, RefusesWhatCannotBeWritten)
{
    // Each case is written into a track after one note; a refused operation
    // returns 0 and leaves the file as it was without it.
    struct Case {
        const char* what;
        int (*op)(MidiWriter&);
    } cases[] = {
        {"time going back", [](MidiWriter& w) { return w.noteon(98, 0, 60, 1); }},
        {"delta beyond the largest quantity", [](MidiWriter& w) { return w.noteon(100 + smfkit::maxvarlen + 1, 0, 60, 1); }},
        {"channel 16", [](MidiWriter& w) { return w.noteon(100, 16, 60, 1); }},
        {"channel -1", [](MidiWriter& w) { return w.control(100, -1, 7, 1); }},
        {"key 128", [](MidiWriter& w) { return w.noteon(100, 0, 128, 1); }},
        {"velocity 128", [](MidiWriter& w) { return w.noteoff(100, 0, 60, 128); }},
        {"program 128", [](MidiWriter& w) { return w.program(100, 0, 128); }},
        {"pressure -1", [](MidiWriter& w) { return w.aftertouch(100, 0, -1); }},
        {"pitch bend 16384", [](MidiWriter& w) { return w.pitchbend(100, 0, 16384); }},
        {"end of track as a meta event", [](MidiWriter& w) { return w.meta(100, 0x2F, nullptr, 0); }},
        {"meta type 128", [](MidiWriter& w) { return w.meta(100, 128, nullptr, 0); }},
        {"meta data missing", [](MidiWriter& w) { return w.meta(100, 1, nullptr, 3); }},
        {"text type 16", [](MidiWriter& w) { return w.text(100, 16, "x"); }},
        {"tempo 0", [](MidiWriter& w) { return w.tempo(100, 0); }},
        {"tempo beyond 24 bits", [](MidiWriter& w) { return w.tempo(100, 0x1000000); }},
        {"time signature 0/4", [](MidiWriter& w) { return w.timesignature(100, 0, 4); }},
        {"time signature 3/5", [](MidiWriter& w) { return w.timesignature(100, 3, 5); }},
        {"time signature 3/0", [](MidiWriter& w) { return w.timesignature(100, 3, 0); }},
        {"key signature 8 sharps", [](MidiWriter& w) { return w.keysignature(100, 8, 0); }},
        {"key signature mode 2", [](MidiWriter& w) { return w.keysignature(100, 0, 2); }},
        {"sysex data missing", [](MidiWriter& w) { return w.sysex(100, nullptr, 2); }},
        {"a second header", [](MidiWriter& w) { return w.header(1, 96); }},
        {"a second track in format 0", [](MidiWriter& w) { return w.starttrack(); }},
    };
    auto base = [](MidiWriter& w) {
        w.header(0, 96);
        w.starttrack();
        // The note at 99 makes 98 a step back, while 100 is a valid time. The cases at 100 are
        // thus refused for the argument they name and not for their time.
        w.noteon(99, 0, 60, 100);
    };
    const Bytes plain = written([&](MidiWriter& w) { base(w); });
    for (const Case& c : cases) {
        Bytes file = written([&](MidiWriter& w) {
            base(w);
            EXPECT_EQ(c.op(w), 0) << c.what;
        });
        // Equal files show that a refused call neither adds bytes nor moves the time from which
        // the closing end-of-track event is counted.
        EXPECT_EQ(file, plain) << c.what;
    }
}

TEST(MidiWriter, NothingIsWrittenBeforeTheHeaderOrOutsideATrack)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("n.mid");
    MidiWriter w(path.c_str());
    EXPECT_EQ(w.noteon(0, 0, 60, 100), 0);
    EXPECT_EQ(w.starttrack(), 0);
    EXPECT_EQ(w.header(3, 96), 0);
    EXPECT_EQ(w.header(1, 0), 0);
    // The refused headers before this do not use up the one header a file may have.
    EXPECT_EQ(w.header(1, 96), 1);
    EXPECT_EQ(w.noteon(0, 0, 60, 100), 0); // no track yet
    EXPECT_EQ(w.endtrack(), 0);
    EXPECT_EQ(w.finish(), 1);
    EXPECT_EQ(w.starttrack(), 0); // finished
    // Read while the writer still exists, so finish() must have brought all bytes to the file.
    EXPECT_EQ(testsupport::TempDir::read(path), Smf(1, 96).bytes());

    MidiWriter none(nullptr);
    EXPECT_FALSE(none.isopen());
    EXPECT_EQ(none.header(1, 96), 0);
    EXPECT_EQ(none.finish(), 0);
}

TEST(MidiWriter, OpenTrackIsEndedByTheNextTrackAndByFinish)
{
    Bytes file = written([&](MidiWriter& w) {
        w.header(1, 96);
        w.starttrack();
        w.noteon(50, 0, 60, 100);
        // Ends the first track at 50. The second one counts from 0 again, so its note-off gets a
        // delta of 70, not 20.
        w.starttrack();
        w.noteoff(70, 0, 60);
    });
    Track a, b;
    a.noteon(50, 0, 60, 100).end();
    b.noteoff(70, 0, 60).end();
    EXPECT_EQ(file, Smf(1, 96).track(a).track(b).bytes());
}

TEST(MidiWriter, BorrowedStreamStaysOpen)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("b.mid");
    platform::FilePtr f = platform::openfile(path.c_str(), "wb");
    ASSERT_TRUE(f);
    {
        // With no path the writer uses the stream it is given, which f goes on owning. The block
        // destroys the writer, so the check after it also covers the destructor.
        MidiWriter w(nullptr, f.get());
        w.header(0, 96);
        w.starttrack();
        w.noteon(0, 0, 60, 100);
        EXPECT_EQ(w.finish(), 1);
    }
    EXPECT_EQ(std::fputc('!', f.get()), '!'); // still open
    f.reset();
    Track t;
    t.noteon(0, 0, 60, 100).end();
    Bytes expected = Smf(0, 96).track(t).bytes();
    // The extra byte comes after the last track, so the writer must leave the stream at its end
    // and not at a header field it filled in.
    expected.push_back('!');
    EXPECT_EQ(testsupport::TempDir::read(path), expected);
}

// Collects the messages passed to error(), so that a test can look at them and none goes to the
// base class's handling.
struct RecordingWriter : MidiWriter {
    using MidiWriter::MidiWriter;
    std::vector<std::string> errors;
    void error(const char* m) override { errors.push_back(m); }
};

TEST(MidiWriter, FullDiskIsReported)
{
    // On Linux this device opens normally, but each write to it fails for lack of space.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this system";
    testing::internal::CaptureStderr();
    {
        RecordingWriter w("/dev/full");
        ASSERT_TRUE(w.isopen());
        // Returns 1 although the device stores nothing: success of a single call does not mean
        // that its bytes are on disk. finish() gives the final result.
        EXPECT_EQ(w.header(1, 96), 1);
        w.starttrack();
        for (std::uint32_t i = 0; i < 1000; ++i) // several windows
            w.noteon(i, 0, 60, 100);
        EXPECT_EQ(w.finish(), 0);
        ASSERT_FALSE(w.errors.empty());
        EXPECT_EQ(w.errors[0], "write error (maybe disk full)");
        EXPECT_TRUE(w.writefailed());
        // While the base class destructor runs, the derived part is gone and a virtual call no
        // longer reaches the override. Closing first lets late messages still land in `errors`.
        w.close(); // while the override is there
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(MidiWriter, StreamThatCannotBeWrittenIsReported)
{
    // A stream opened for reading: every write fails, on every system.
    testsupport::TempDir dir;
    // Ten known bytes, so the last check can tell whether anything was changed.
    const std::string path = dir.write("ro.mid", Bytes(10, 0));
    platform::FilePtr f = platform::openfile(path.c_str(), "rb");
    ASSERT_TRUE(f);
    {
        RecordingWriter w(nullptr, f.get());
        w.header(1, 96);
        w.starttrack();
        w.noteon(0, 0, 60, 100);
        EXPECT_EQ(w.finish(), 0);
        EXPECT_EQ(w.errors.empty() ? "" : w.errors[0], "write error (maybe disk full)");
        w.close();
    }
    f.reset();
    EXPECT_EQ(testsupport::TempDir::read(path), Bytes(10, 0));
}

} // namespace
