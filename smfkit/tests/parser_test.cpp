// Event parsing: running status, channel messages and their checks, the
// pitch bend range sequence, system messages, system exclusive (length rules,
// known messages, window sizes), meta events, option bits, event sizes.
#include <gtest/gtest.h>

#include "recorder.h"
#include "testsupport/wasmskip.h"

namespace {

using namespace smftest;
using Calls = std::vector<std::string>;
namespace option = smfkit::option;

// One row of a table: a track, the calls it must cause in exact order, and the option bits to read
// it with. Rows that leave out options are read with 0, where events arrive through their typed
// callbacks.
struct Case {
    const char* what;
    Track track;
    Calls expected; // the calls of the track's events, then "read=N"
    std::uint16_t options = 0;
};

// Wraps each track in a file of its own, reads it, and compares the whole list of calls, so a
// missing, extra or reordered call fails the row. EXPECT rather than ASSERT lets the later rows
// run after a failure; what names the row in the output. The mode holds for the whole table,
// unlike the options.
void run(const std::vector<Case>& cases, int mode = smfkit::modewindow)
{
    for (const Case& c : cases)
        EXPECT_EQ(readcalls(onetrack(c.track), c.options, mode), c.expected) << c.what;
}

// Running status: a message may leave out its status byte and take over that of the previous
// channel message.
TEST(ParserChannel, MessagesAndRunningStatus)
{
    // A note on with velocity 0 is reported as noteoff, so callers see one kind of release. Meta
    // and system exclusive events leave the remembered status alone, but after F8 nothing is left
    // to run on: the 3C that follows is taken as a command and refused. An illegal command ends
    // the reading, hence read=0 and no endoftrack().
    run({
        {"note on, then note off by running status and velocity 0",
         Track().noteon(0, 0, 60, 64).running(0, {60, 0}).end(),
         {"noteon(0,60,64)", "noteoff(0,60,0)", "endoftrack()", "read=1"}},
        {"note off keeps its velocity", Track().noteoff(0, 2, 60, 33).end(),
         {"noteoff(2,60,33)", "endoftrack()", "read=1"}},
        {"all kinds", Track().polyaftertouch(0, 1, 60, 7).program(0, 2, 5).aftertouch(0, 3, 9).pitchbend(0, 4, 8192)
                          .pitchbend(0, 4, 16383).end(),
         {"polyaftertouch(1,60,7)", "program(2,5)", "aftertouch(3,9)", "pitchbend(4,8192)", "pitchbend(4,16383)",
          "endoftrack()", "read=1"}},
        {"running status survives meta and sysex events",
         Track().noteon(0, 0, 60, 64).text(0, 1, "").sysex(0, {0x01, 0xF7}).running(0, {60, 0}).end(),
         {"noteon(0,60,64)", "text(1,0)[text:]", "sysex(2)[01 F7]", "noteoff(0,60,0)", "endoftrack()", "read=1"}},
        {"running status of a one-byte message", Track().program(0, 1, 5).running(0, {6}).end(),
         {"program(1,5)", "program(1,6)", "endoftrack()", "read=1"}},
        {"a data byte at the start of a track", Track().raw({0x00, 0x40, 0x00}).end(),
         {"error: illegal midi command 40", "read=0"}},
        {"system messages do not give running status", Track().event(0, {0xF8}).raw({0x00, 0x3C, 0x40}).end(),
         {"timingclock()", "error: illegal midi command 3C", "read=0"}},
    });
}

// Once the status byte is known, the bytes after it count as data even with the top bit set, so
// the reader stays in step with the following events.
TEST(ParserChannel, OutOfRangeDataAreWarnedAndReported)
{
    // The value is passed on unmasked after the warning: 80 arrives as note 128, not 0, and 90 as
    // velocity 144. Each bad byte gets a warning of its own, in the order of the bytes, and the
    // reading still succeeds.
    run({
        {"note value", Track().event(0, {0x95, 0x80, 0x40}).end(),
         {"warning: invalid note value used", "noteon(5,128,64)", "endoftrack()", "read=1"}},
        {"both note bytes", Track().event(0, {0x85, 0x80, 0x90}).end(),
         {"warning: invalid note value used", "warning: invalid note velocity used", "noteoff(5,128,144)",
          "endoftrack()", "read=1"}},
        {"control value", Track().event(0, {0xB1, 0x07, 0xFF}).end(),
         {"warning: invalid control value used", "volume(1,255)", "endoftrack()", "read=1"}},
        {"program", Track().event(0, {0xC1, 0x80}).end(),
         {"warning: invalid program used", "program(1,128)", "endoftrack()", "read=1"}},
    });
}

TEST(ParserChannel, ControllersByNumber)
{
    // Controller numbers that have a callback of their own, with the name the recorder logs for
    // it. These callbacks get channel and value but no number, since the name already says it.
    const std::pair<int, const char*> named[] = {
        {0, "bankselect"},     {1, "modulation"},     {2, "breath"},         {4, "foot"},
        {5, "portamentotime"}, {6, "dataentry"},      {7, "volume"},         {10, "pan"},
        {11, "expression"},    {32, "bankselectlsb"}, {64, "sustain"},       {91, "reverb"},
        {93, "chorus"},        {96, "dataincrement"}, {97, "datadecrement"}, {100, "rpnlsb"},
        {101, "rpnmsb"},
    };
    for (const auto& [number, name] : named) {
        // Channel 3 and value 99 differ from each other and from the numbers in the table, so
        // swapped arguments would show.
        Bytes file = onetrack(Track().control(0, 3, number, 99).end());
        EXPECT_EQ(readcalls(file), (Calls{callof(name, 3, 99), "endoftrack()", "read=1"})) << name;
        // All controls to control(), as every control change when only
        // control() is overridden.
        EXPECT_EQ(readcalls(file, option::allcontrols), (Calls{callof("control", 3, number, 99), "endoftrack()", "read=1"}));
    }
    // Numbers without a callback of their own, here 3 and 127, reach control() with their number
    // even when no option is set.
    EXPECT_EQ(readcalls(onetrack(Track().control(0, 3, 3, 99).control(0, 3, 127, 0).end())),
              (Calls{"control(3,3,99)", "control(3,127,0)", "endoftrack()", "read=1"}));
}

// Overrides only control() and deltatime(): sees every control change
// through the defaults of the named controllers.
struct ControlOnly : smfkit::MidiReader {
    using MidiReader::MidiReader;
    std::vector<std::string> log;
    // Logs in the same form as the recorder, so the expected list can be written in the usual way.
    void control(int c, int n, int v) override { log.push_back(callof("control", c, n, v)); }
    void deltatime(std::int32_t u) override { log.push_back(callof("deltatime", u)); }
};

// Controllers 101, 100 and 6 in a row are folded into a single pitchbendrange() call, but only
// when their bytes have one exact form.
TEST(ParserChannel, PitchBendRange)
{
    // The second and third message must each have delta 0, a status byte of their own and the
    // channel of the first. Any deviation gives the three separate calls instead. The two messages
    // to look ahead at take 8 bytes: twice delta, status, number and value. In the last row only 3
    // are left, so rpnmsb() is reported alone and the cut message then raises the error.
    run({
        {"the sequence", Track().control(0, 0, 101, 0).control(0, 0, 100, 0).control(0, 0, 6, 12).end(),
         {"pitchbendrange(0,12)", "endoftrack()", "read=1"}},
        {"the value of controller 101 is not looked at",
         Track().control(0, 2, 101, 5).control(0, 2, 100, 0).control(0, 2, 6, 2).end(),
         {"pitchbendrange(2,2)", "endoftrack()", "read=1"}},
        {"running status in the second message",
         Track().control(0, 0, 101, 0).running(0, {100, 0}).control(0, 0, 6, 12).end(),
         {"rpnmsb(0,0)", "rpnlsb(0,0)", "dataentry(0,12)", "endoftrack()", "read=1"}},
        {"running status in the third message",
         Track().control(0, 0, 101, 0).control(0, 0, 100, 0).running(0, {6, 12}).end(),
         {"rpnmsb(0,0)", "rpnlsb(0,0)", "dataentry(0,12)", "endoftrack()", "read=1"}},
        {"a delta time in between", Track().control(0, 0, 101, 0).control(1, 0, 100, 0).control(0, 0, 6, 12).end(),
         {"rpnmsb(0,0)", "rpnlsb(0,0)", "dataentry(0,12)", "endoftrack()", "read=1"}},
        {"another channel", Track().control(0, 0, 101, 0).control(0, 1, 100, 0).control(0, 1, 6, 12).end(),
         {"rpnmsb(0,0)", "rpnlsb(1,0)", "dataentry(1,12)", "endoftrack()", "read=1"}},
        {"fewer than 8 bytes left in the file", Track().control(0, 0, 101, 1).raw({0x00, 0xB0, 0x64}),
         {"rpnmsb(0,1)", "error: unexpected end of file", "read=0"}},
    });
    // The default replays the sequence; named controllers reach control().
    testsupport::TempDir dir;
    // The volume change on channel 5 behind the sequence shows that a named controller outside it
    // also ends up in control().
    Bytes file = onetrack(Track().control(0, 0, 101, 0).control(0, 0, 100, 0).control(0, 0, 6, 12)
                              .event(0, {0xB5, 0x07, 0x64}).end());
    ControlOnly r(dir.write("t.mid", file).c_str());
    ASSERT_EQ(r.read(), 1);
    // The file holds five events, and five delta times are logged although the sequence is one
    // callback: the replay puts a deltatime(0) before its second and third control. A reader that
    // knows only control() therefore sees the same calls as if the messages had come singly.
    EXPECT_EQ(r.log, (Calls{"deltatime(0)", "control(0,101,0)", "deltatime(0)", "control(0,100,0)", "deltatime(0)",
                            "control(0,6,12)", "deltatime(0)", "control(5,7,100)", "deltatime(0)"}));
}

TEST(ParserSystem, CommonAndRealTimeMessages)
{
    // The song position has its low 7 bits first: 05 02 is 5 + 2 * 128 = 261. In raw form the
    // status is passed separately and the data follow without it; a message without data has
    // length 0 and a null pointer, so a callback must not read through it. The system bit also
    // covers meta events: the end of track arrives as status 255 with its type and length bytes,
    // and endoftrack() is not called.
    run({
        {"all of them",
         Track().event(0, {0xF2, 0x05, 0x02}).event(0, {0xF3, 0x07}).event(0, {0xF6}).event(0, {0xF8})
             .event(0, {0xFA}).event(0, {0xFB}).event(0, {0xFC}).event(0, {0xFE}).end(),
         {"songposition(261)", "songselect(7)", "tunerequest()", "timingclock()", "start()", "continueplay()", "stop()",
          "activesensing()", "endoftrack()", "read=1"}},
        {"as raw events",
         Track().event(0, {0xF2, 0x05, 0x02}).event(0, {0xF3, 0x07}).event(0, {0xFA}).end(),
         {"rawevent(242,2)[05 02]", "rawevent(243,1)[07]", "rawevent(250,0)[null]", "rawevent(255,2)[2F 00]"
          , "read=1"},
         option::rawsystem},
    });
    // Status bytes the reader has no message for. Their length is unknown, so it cannot skip them
    // and stops.
    for (int status : {0xF1, 0xF4, 0xF5, 0xF9, 0xFD}) {
        // Ample room: the longest text is 33 characters and the terminating null.
        char expected[64];
        std::snprintf(expected, sizeof expected, "error: unexpected command byte %02X", status);
        EXPECT_EQ(readcalls(onetrack(Track().event(0, {status}).end())), (Calls{expected, "read=0"}));
    }
}

TEST(ParserSystem, RawOptionsPerKind)
{
    // One message of each channel kind, all on channel 1, so that every row reads the same bytes
    // and differs only in its options. The bend 0x2001 is 64 * 128 + 1, low part first in the
    // file: 01 40.
    Track all = Track().noteon(0, 1, 60, 64).noteoff(0, 1, 60, 0).polyaftertouch(0, 1, 60, 5).control(0, 1, 7, 100)
                    .program(0, 1, 3).aftertouch(0, 1, 4).pitchbend(0, 1, 0x2001).end();
    // Each kind switches to rawevent() by itself while the others stay typed. The raw status
    // includes the channel: 145 is 0x91, a note on for channel 1. The checks of the data run in
    // raw form too.
    run({
        {"notes", all,
         {"rawevent(145,2)[3C 40]", "rawevent(129,2)[3C 00]", "polyaftertouch(1,60,5)", "volume(1,100)",
          "program(1,3)", "aftertouch(1,4)", "pitchbend(1,8193)", "endoftrack()", "read=1"},
         option::rawnotes},
        {"the tempo map's choice: pressure, controllers and bend", all,
         {"noteon(1,60,64)", "noteoff(1,60,0)", "rawevent(161,2)[3C 05]", "rawevent(177,2)[07 64]", "program(1,3)",
          "rawevent(209,1)[04]", "rawevent(225,2)[01 40]", "endoftrack()", "read=1"},
         0x0360},
        {"program", all,
         {"noteon(1,60,64)", "noteoff(1,60,0)", "polyaftertouch(1,60,5)", "volume(1,100)", "rawevent(193,1)[03]",
          "aftertouch(1,4)", "pitchbend(1,8193)", "endoftrack()", "read=1"},
         option::rawprogram},
        {"warnings come before the raw event", Track().event(0, {0x90, 0x80, 0x40}).end(),
         {"warning: invalid note value used", "rawevent(144,2)[80 40]", "endoftrack()", "read=1"}, option::rawnotes},
    });
}

// n bytes of system exclusive data ending with F7 (n >= 1).
Bytes sysexdata(std::size_t n)
{
    // With n = 0 the unsigned n - 1 would wrap to a huge size. The filler must not be F7, so that
    // a scan for the end stops at the last byte and nowhere earlier.
    Bytes b(n - 1, 0x22);
    b.push_back(0xF7);
    return b;
}

// An F0 event can come with a length or bare, straight up to its F7, and the reader has to tell
// which from the bytes.
TEST(ParserSysex, LengthRulesAndKnownMessages)
{
    // Used both for the match itself and for the rows where options or the end of the file prevent
    // it.
    const Bytes gm = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // The length is believed only if the data it spans end in F7. In F0 02 43 44 45 F7 the length
    // 2 would end at 44, so the 02 becomes data and the scan up to F7 gives five bytes. Known
    // messages must match in full length. Without an end of track behind it, the message's 5 bytes
    // are all the file still holds; that is not more than its length, so it goes to sysexfile()
    // and is not compared. The offset 25 is 14 + 8 + delta, F0 and one length byte.
    run({
        {"GM System On with a length", Track().sysex(0, gm).end(), {"gmsystemon()", "endoftrack()", "read=1"}},
        {"the same with device 10 is not it", Track().sysex(0, {0x7E, 0x10, 0x09, 0x01, 0xF7}).end(),
         {"sysex(5)[7E 10 09 01 F7]", "endoftrack()", "read=1"}},
        {"GS Reset without a length, scanned up to its F7",
         Track().event(0, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}).end(),
         {"gsreset()", "endoftrack()", "read=1"}},
        {"GS Reset for device 1F", Track().sysex(0, {0x41, 0x1F, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}).end(),
         {"gsreset()", "endoftrack()", "read=1"}},
        {"GS Reset for device 20 is not it", Track().sysex(0, {0x41, 0x20, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}).end(),
         {"sysex(10)[41 20 42 12 40 00 7F 00 41 F7]", "endoftrack()", "read=1"}},
        {"GS mode exit", Track().sysex(0, {0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x7F, 0x42, 0xF7}).end(),
         {"gsexit()", "endoftrack()", "read=1"}},
        {"XG System On", Track().sysex(0, {0x43, 0x13, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}).end(),
         {"xgsystemon()", "endoftrack()", "read=1"}},
        {"a known message with one byte more", Track().sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0x00, 0xF7}).end(),
         {"sysex(6)[7E 7F 09 01 00 F7]", "endoftrack()", "read=1"}},
        {"escape event F7 length data", Track().event(0, {0xF7, 0x02, 0x43, 0xF7}).end(),
         {"sysex(2)[43 F7]", "endoftrack()", "read=1"}},
        {"a length whose data do not end in F7: scanned instead",
         Track().event(0, {0xF0, 0x02, 0x43, 0x44, 0x45, 0xF7}).end(),
         {"sysex(5)[02 43 44 45 F7]", "endoftrack()", "read=1"}},
        {"a two-byte length", Track().sysex(0, sysexdata(200)).end(),
         {"sysex(200)[" + hexbytes(sysexdata(200).data(), 200) + "]", "endoftrack()", "read=1"}},
        {"no F7 in the rest of the chunk", Track().event(0, {0xF0, 0x43, 0x12}).end(),
         {"error: end of sysex not found", "read=0"}},
        {"an empty length", Track().event(0, {0xF0, 0x00}).end(), {"error: end of sysex not found", "read=0"}},
        {"a sysex that ends the file goes to the file variant", Track().sysex(0, gm), {"sysexfile(25,5)", "read=1"}},
        {"known messages not compared", Track().sysex(0, gm).end(), {"sysex(5)[7E 7F 09 01 F7]", "endoftrack()", "read=1"},
         option::nosysexmatch},
        {"raw system exclusive needs both bits", Track().sysex(0, gm).event(0, {0xF7, 0x01, 0xF7}).end(),
         {"rawevent(240,5)[7E 7F 09 01 F7]", "rawevent(240,1)[F7]", "rawevent(255,2)[2F 00]", "read=1"},
         option::nosysexmatch | option::rawsystem},
        {"the system bit alone leaves it typed", Track().sysex(0, gm).end(),
         {"gmsystemon()", "rawevent(255,2)[2F 00]", "read=1"}, option::rawsystem},
        {"... except in the file variant", Track().sysex(0, gm), {"rawfileevent(240,25,5)", "read=1"},
         option::rawsystem},
    });
}

TEST(ParserSysex, BareFormSearchedIntoTheEndOfTheFile)
{
    // The chunk claims more bytes than the file has: the search for F7 runs
    // into the end of the file.
    Bytes data = Track().event(0, {0xF0, 0x43, 0x12}).bytes();
    // The last argument is the chunk size written into the header: 100, although only 4 bytes
    // follow.
    Bytes file = Smf(1, 96).ntracks(1).chunk("MTrk", data, 100).bytes();
    // Two errors, one for running out of bytes and one for the missing F7. Where the chunk size is
    // right, the scan stops at the end of the chunk and only the second is raised.
    EXPECT_EQ(readcalls(file), (Calls{"error: unexpected end of file", "error: end of sysex not found", "read=0"}));
}

TEST(ParserSysex, WindowDecidesInPlaceOrFile)
{
    // Data reach the callback in place only when they are shorter than what
    // the window holds from their start; else the file variant gets the
    // stream, offset and length.
    const std::int32_t dataat = 14 + 8 + 1 + 1 + 2; // header, chunk header, delta, F0, two length bytes
    // The sizes lie on both sides of the 1024-byte window, and the last one needs a longer length
    // field.
    for (std::size_t n : {1021u, 1023u, 1024u, 1025u, 5000u, 20000u}) {
        Track t = Track().sysex(0, sysexdata(n)).noteon(0, 0, 60, 1).end();
        // The list names the calls to leave out of the record. As sysex is among them, a message
        // delivered in place leaves no trace here, while sysexfile() still shows.
        Calls window = readcalls(onetrack(t), 0, smfkit::modewindow, {"progress", "header", "trackstart", "trackend",
                                                                       "deltatime", "endoffile", "sysex"});
        // A length byte carries 7 bits, so two of them reach 16383; the third moves the data from
        // 26 to 27.
        const std::int32_t at = n >= 16384 ? dataat + 1 : dataat; // a three-byte length from 16384 on
        // Below 1024 the first entry is only a placeholder, removed again just below, because
        // nothing is recorded for the message then.
        Calls expected = {n < 1024 ? "noteon(0,60,1)" : callof("sysexfile", at, n), "noteon(0,60,1)", "endoftrack()",
                          "read=1"};
        if (n < 1024)
            expected.erase(expected.begin());
        EXPECT_EQ(window, expected) << n;
        // The whole small file in memory: everything in place.
        Calls whole = readcalls(onetrack(t), 0, smfkit::modewhole);
        // Even the largest file here stays below 32768 bytes, so this mode makes the view as large
        // as the file.
        EXPECT_EQ(whole.front(), "sysex(" + std::to_string(n) + ")[" + hexbytes(sysexdata(n).data(), static_cast<int>(n)) + "]")
            << n;
    }
}

TEST(ParserSysex, RawFileVariant)
{
    // 3000 bytes exceed the window, which forces the file variant.
    Track t = Track().sysex(0, sysexdata(3000)).end();
    // For system exclusive the raw offset points behind the length bytes, 14 + 8 + 1 + 1 + 2 = 26,
    // and the size counts the data alone.
    EXPECT_EQ(readcalls(onetrack(t), option::rawsystem),
              (Calls{"rawfileevent(240,26,3000)", "rawevent(255,2)[2F 00]", "read=1"}));
}

TEST(ParserMeta, TypedCallbacksAndLengths)
{
    // A typed callback needs a fitting length and usable values; otherwise the event falls back to
    // meta() with its bytes. Tempo is the exception and takes three bytes whatever the length:
    // with length 0 it reads 00 90 3C from the next event, 36924, yet the next event still starts
    // where the length says. In the SMPTE offset the hour byte 61 holds the rate 3 above the hour
    // 1. Events behind an end of track are still read, after a warning. A type cut off by the end
    // of the file is reported as -1.
    run({
        {"tempo", Track().meta(0, 0x51, {0x07, 0xA1, 0x20}).end(), {"tempo(500000)", "endoftrack()", "read=1"}},
        {"tempo with more bytes uses the first three", Track().meta(0, 0x51, {0x07, 0xA1, 0x20, 0x55}).end(),
         {"tempo(500000)", "endoftrack()", "read=1"}},
        {"time signature", Track().meta(0, 0x58, {0x03, 0x02, 0x18, 0x08}).end(),
         {"timesignature(3,4,24,8)", "endoftrack()", "read=1"}},
        {"6/8", Track().timesig(0, 6, 3).end(), {"timesignature(6,8,24,8)", "endoftrack()", "read=1"}},
        {"denominator 2^30", Track().timesig(0, 1, 30).end(), {"timesignature(1,1073741824,24,8)", "endoftrack()", "read=1"}},
        {"denominator 2^31 is not representable", Track().timesig(0, 1, 31).end(),
         {"timesignature(1,0,24,8)", "endoftrack()", "read=1"}},
        {"denominator 2^255", Track().timesig(0, 1, 255).end(), {"timesignature(1,0,24,8)", "endoftrack()", "read=1"}},
        {"time signature of length 3", Track().meta(0, 0x58, {0x03, 0x02, 0x18}).end(),
         {"meta(88,3)[03 02 18]", "endoftrack()", "read=1"}},
        {"key signature", Track().keysig(0, -2, 1).end(), {"keysignature(-2,1)", "endoftrack()", "read=1"}},
        {"key signature out of range", Track().keysig(0, 9, 0).keysig(0, -8, 0).keysig(0, 0, 2).end(),
         {"meta(89,2)[09 00]", "meta(89,2)[F8 00]", "meta(89,2)[00 02]", "endoftrack()", "read=1"}},
        {"text types", Track().trackname(0, "Piano").text(0, 1, "a").text(0, 2, "b").text(0, 4, "c").text(0, 5, "d")
                           .text(0, 6, "e").text(0, 7, "f").text(0, 9, "g").text(0, 15, "h").end(),
         {"text(3,5)[trackname:Piano]", "text(1,1)[text:a]", "text(2,1)[copyright:b]", "text(4,1)[instrument:c]",
          "text(5,1)[lyric:d]", "text(6,1)[marker:e]", "text(7,1)[cuepoint:f]", "text(9,1)[null:g]",
          "text(15,1)[null:h]", "endoftrack()", "read=1"}},
        {"sequence number, channel prefix, port",
         Track().meta(0, 0x00, {0x01, 0x02}).meta(0, 0x20, {0x05}).meta(0, 0x21, {0x01}).end(),
         {"sequencenumber(258)", "channelprefix(5)", "port(1)", "endoftrack()", "read=1"}},
        {"the same with other lengths", Track().meta(0, 0x00, {0x01}).meta(0, 0x20, {}).meta(0, 0x21, {1, 2}).end(),
         {"meta(0,1)[01]", "meta(32,0)[]", "meta(33,2)[01 02]", "endoftrack()", "read=1"}},
        {"SMPTE offset", Track().meta(0, 0x54, {0x61, 0x02, 0x03, 0x04, 0x05}).end(),
         {"smpteoffset(3,1,2,3,4,5)", "endoftrack()", "read=1"}},
        {"unknown type", Track().meta(0, 0x7F, {0x00, 0x00, 0x41}).end(),
         {"meta(127,3)[00 00 41]", "endoftrack()", "read=1"}},
        {"the declared length decides where the next event starts",
         Track().raw({0x00, 0xFF, 0x01, 0x01, 'a', 'b'}).raw({0x00, 0x90, 0x3C, 0x40}).end(),
         {"text(1,1)[text:a]", "error: illegal midi command 00", "read=0"}}, // 'b' was read as the delta
        {"a tempo of length 0 reads on into the next event",
         Track().raw({0x00, 0xFF, 0x51, 0x00}).noteon(0, 0, 60, 64).end(),
         {"tempo(36924)", "noteon(0,60,64)", "endoftrack()", "read=1"}},
        {"end of track with garbage behind it",
         Track().end().raw({0x00, 0x90, 0x3C, 0x40}),
         {"warning: 4 bytes garbage at end of track 1", "endoftrack()", "noteon(0,60,64)", "read=1"}},
        {"untyped: every meta but end of track to meta()",
         Track().tempo(0, 500000).trackname(0, "x").end(),
         {"meta(81,3)[07 A1 20]", "meta(3,1)[78]", "endoftrack()", "read=1"}, option::untypedmeta},
        {"raw: with type and length bytes", Track().tempo(0, 500000).end(),
         {"rawevent(255,5)[51 03 07 A1 20]", "rawevent(255,2)[2F 00]", "read=1"}, option::rawsystem},
        // Cut by the end of the file: reported (a failed length twice), then
        // dispatched with a length of 0, and reading ends.
        {"cut in the type byte", Track().raw({0x00, 0xFF}),
         {"error: unexpected end of file", "error: unexpected end of file", "error: unexpected end of file",
          "meta(-1,0)[]", "read=0"}},
        {"cut in the length", Track().raw({0x00, 0xFF, 0x01, 0x81}),
         {"error: unexpected end of file", "error: unexpected end of file", "text(1,0)[text:]", "read=0"}},
        {"a tempo cut before its length: tempo 0", Track().noteon(0, 0, 60, 100).raw({0x60, 0xFF, 0x51}),
         {"noteon(0,60,100)", "error: unexpected end of file", "error: unexpected end of file",
          "error: unexpected end of file", "tempo(0)", "read=0"}},
        {"an end of track cut before its length", Track().raw({0x00, 0xFF, 0x2F}),
         {"error: unexpected end of file", "error: unexpected end of file", "endoftrack()", "read=0"}},
    });
}

TEST(ParserMeta, CutEndOfTrackInAChunkThatPromisesMore)
{
    // The chunk says 9 bytes; the file ends after FF 2F, 6 short of them.
    const Bytes file = Smf(1, 96).chunk("MTrk", Bytes{0x00, 0xFF, 0x2F}, 9).bytes();
    // The garbage count comes from the declared chunk end, 9 - 3 = 6, not from bytes that exist.
    // The warning precedes endoftrack(), as it does in an uncut file.
    EXPECT_EQ(readcalls(file), (Calls{"error: unexpected end of file", "error: unexpected end of file",
                                      "warning: 6 bytes garbage at end of track 1", "endoftrack()", "read=0"}));
}

TEST(ParserMeta, DataLargerThanTheWindowGoToMetafile)
{
    // Text of 2000 bytes: data at 14 + 8 + 1 + 1 + 1 + 2.
    std::string big(2000, 'x');
    // Twice what the window can show, so no option can get it delivered in place.
    Track t = Track().text(0, 1, big).end();
    EXPECT_EQ(readcalls(onetrack(t)), (Calls{"metafile(1,27,2000)", "endoftrack()", "read=1"}));
    EXPECT_EQ(readcalls(onetrack(t), option::untypedmeta), (Calls{"metafile(1,27,2000)", "endoftrack()", "read=1"}));
    // Unlike system exclusive, a raw meta event starts at its type byte: offset 14 + 8 + 1 + 1 =
    // 24, and 1 + 2 + 2000 = 2003 bytes.
    EXPECT_EQ(readcalls(onetrack(t), option::rawsystem), (Calls{"rawfileevent(255,24,2003)", "rawevent(255,2)[2F 00]", "read=1"}));
    // Exactly what the window holds from the data on is still in place for
    // the typed callbacks, one less for untyped meta.
    Track edge = Track().text(0, 1, std::string(1024, 'y')).end();
    Calls typed = readcalls(onetrack(edge));
    // The prefix is enough to tell text() from metafile() and to show the start of the length
    // 1024.
    EXPECT_EQ(typed.front().substr(0, 10), "text(1,102");
    EXPECT_EQ(readcalls(onetrack(edge), option::untypedmeta).front(), "metafile(1,27,1024)");
    // A declared length beyond the end of the file: what is there goes to
    // the file callback, and the track ends at the declared end (reading
    // goes on with the next track, see the merged reading).
    Track liar = Track().raw({0x00, 0xFF, 0x01, 0x8F, 0xFF, 0xFF, 0x7F, 'a'});
    // 8F FF FF 7F is 15 * 2^21 + 2^21 - 1 = 33554431. The length is passed on as declared, so a
    // callback must expect the stream to end before it. No error is raised, and the data start at
    // 24 + 1 + 4 = 29.
    EXPECT_EQ(readcalls(onetrack(liar)), (Calls{"metafile(1,29,33554431)", "read=1"}));
    EXPECT_EQ(readcalls(onetrack(liar), option::untypedmeta), (Calls{"metafile(1,29,33554431)", "read=1"}));
    // The type byte and four length bytes are counted in: 33554431 + 5.
    EXPECT_EQ(readcalls(onetrack(liar), option::rawsystem), (Calls{"rawfileevent(255,24,33554436)", "read=1"}));
}

TEST(ParserEventSize, LargeEventsDoNotEndTheReading)
{
    // Meta events of 32 KiB, 64 KiB and more (a sequencer's private data, a
    // sample dump) are passed on through the file variant and the events
    // behind them are read as usual.
    const std::uint32_t lengths[] = {32767 - 5, 32768 - 5, 65536 - 5, 65537 - 5, 200000};
    // The 5 taken off in the table are FF, the type and three length bytes, so the first four
    // events are exactly 32767, 32768, 65536 and 65537 bytes long without their delta.
    for (std::uint32_t length : lengths) {
        Track t = Track().meta(0, 0x7F, Bytes(length, 0)).noteon(0, 0, 60, 1).end();
        Calls calls = readcalls(onetrack(t));
        // Number of length bytes at 7 bits each: two below 2^14, three below 2^21. The lengths
        // used here all take three, which puts the data at 14 + 8 + 1 + 2 + 3 = 28.
        std::uint32_t prefix = length < 0x200000 ? (length < 0x4000 ? 2 : 3) : 4;
        std::string file = callof("metafile", 127, 14 + 8 + 1 + 2 + static_cast<int>(prefix), static_cast<int>(length));
        // The note behind the event proves that the reader skipped exactly the declared length.
        EXPECT_EQ(calls, (Calls{file, "noteon(0,60,1)", "endoftrack()", "read=1"})) << length;
    }
}

// The built-in callbacks must accept every event without output; only errors and warnings are
// printed.
TEST(ParserDefaults, ReaderWithoutOverridesIsSilentApartFromMessages)
{
    TESTSUPPORT_SKIP_UNDER_WASM(stderrcapture);
    // Goes through many defaults, among them the pitch bend range sequence and a known system
    // exclusive message. The note 80 near the end is the one fault, placed there to cause a single
    // warning.
    Track t = Track().trackname(0, "x").tempo(0, 400000).timesig(0, 3, 2).keysig(0, 1, 0).program(0, 0, 1)
                  .control(0, 0, 7, 90).control(0, 0, 101, 0).control(0, 0, 100, 0).control(0, 0, 6, 2)
                  .sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7}).noteon(0, 0, 60, 100).pitchbend(5, 0, 100)
                  .event(0, {0xF8}).noteoff(90, 0, 60).event(0, {0x90, 0x80, 0x40}).end();
    testsupport::TempDir dir;
    smfkit::MidiReader r(dir.write("t.mid", onetrack(t)).c_str());
    // Capturing starts after the reader is built, so the text compared comes from read() alone.
    testing::internal::CaptureStderr();
    EXPECT_EQ(r.read(), 1);
    // The whole output is compared, so any further line printed by a default callback fails the
    // test.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "warning: invalid note value used\n");
}

} // namespace
