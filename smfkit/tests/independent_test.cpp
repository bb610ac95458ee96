// MidiWriter's files as another program reads them: Debian's midicsv, which
// shares no code with this library, turns them into lines of text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "smfkit/midiwriter.h"
#include "testsupport/process.h"
#include "testsupport/tempdir.h"
#include "testsupport/wasmskip.h"

namespace {

const std::string midicsv = MIDICSV_EXE; // empty where it is not installed

// Carriage returns are dropped, so both kinds of line ending compare equal. Empty lines are kept,
// and a last line without a newline counts too: "a\r\n\nb" gives "a", "" and "b".
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            out.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    if (!line.empty())
        out.push_back(line);
    return out;
}

TEST(MidiWriterIndependent, MidicsvReadsEveryKindOfEvent)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    if (midicsv.empty())
        GTEST_SKIP() << "midicsv is not installed (Debian: apt-get install midicsv)";
    // Running status only changes how the bytes are packed, so both rounds must give the same
    // text.
    for (bool running : {false, true}) {
        testsupport::TempDir dir;
        const std::string path = dir.file("w.mid");
        {
            // The inner block destroys the writer before midicsv opens the file. The results of
            // the single calls are not checked, because a refused event would show up as a missing
            // line.
            smfkit::MidiWriter w(path.c_str());
            w.setrunningstatus(running);
            w.header(1, 480);
            w.starttrack();
            w.trackname(0, "Song");
            w.tempo(0, 500000);
            // The denominator 8 comes back as its power of two, 3. The 24 and 8 after it in the
            // expected line are the default arguments.
            w.timesignature(0, 6, 8);
            w.keysignature(0, -3, 1);
            w.text(0, 1, "any text");
            w.tempo(1920, 400000);
            w.endtrack(3840);
            w.starttrack();
            w.trackname(0, "Bass");
            w.program(0, 2, 32);
            w.control(0, 2, 7, 100);
            w.control(0, 2, 10, 0);
            w.noteon(0, 2, 36, 90);
            // Times are absolute, so each one adds the largest delta of the next size to the sum
            // so far: 127, then 127 + 16383 = 16510, then 16510 + 2097151 = 2113661.
            w.noteon(0x7F, 2, 40, 90);                       // deltas of one byte,
            w.noteoff(0x7F + 0x3FFF, 2, 36);                 // two,
            w.noteoff(0x7F + 0x3FFF + 0x1FFFFF, 2, 40, 64);  // three
            const std::uint32_t t = 0x7F + 0x3FFF + 0x1FFFFF + 0x0FFFFFFF; // and four bytes
            w.pitchbend(t, 2, 0);
            w.pitchbend(t, 2, 16383);
            w.aftertouch(t, 2, 40);
            w.polyaftertouch(t, 2, 36, 50);
            const std::uint8_t gm[] = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
            w.sysex(t, gm, sizeof gm);
            // The sysex before this note cancels running status. The next note-on repeats the
            // status and may omit it, and its velocity 0 must still be listed as a note-on.
            w.noteon(t, 15, 127, 127);
            w.noteon(t + 1, 15, 127, 0);
            // Without a time the track ends at its last event, t + 1, as the expected End_track
            // line shows.
            w.endtrack();
            ASSERT_EQ(w.finish(), 1);
        }
        testsupport::Run run;
        run.program = midicsv;
        run.args = {path};
        testsupport::Ran r = testsupport::run(run);
        // Without a successful run there is no output worth comparing, so the test stops here and
        // shows what midicsv wrote to standard error.
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string end = std::to_string(0x7F + 0x3FFF + 0x1FFFFF + 0x0FFFFFFF);
        const std::vector<std::string> expected{
            "0, 0, Header, 1, 2, 480",
            "1, 0, Start_track",
            "1, 0, Title_t, \"Song\"",
            "1, 0, Tempo, 500000",
            "1, 0, Time_signature, 6, 3, 24, 8",
            "1, 0, Key_signature, -3, \"minor\"",
            "1, 0, Text_t, \"any text\"",
            "1, 1920, Tempo, 400000",
            "1, 3840, End_track",
            "2, 0, Start_track",
            "2, 0, Title_t, \"Bass\"",
            "2, 0, Program_c, 2, 32",
            "2, 0, Control_c, 2, 7, 100",
            "2, 0, Control_c, 2, 10, 0",
            "2, 0, Note_on_c, 2, 36, 90",
            "2, 127, Note_on_c, 2, 40, 90",
            "2, 16510, Note_off_c, 2, 36, 0",
            "2, 2113661, Note_off_c, 2, 40, 64",
            "2, " + end + ", Pitch_bend_c, 2, 0",
            "2, " + end + ", Pitch_bend_c, 2, 16383",
            "2, " + end + ", Channel_aftertouch_c, 2, 40",
            "2, " + end + ", Poly_aftertouch_c, 2, 36, 50",
            "2, " + end + ", System_exclusive, 5, 126, 127, 9, 1, 247",
            "2, " + end + ", Note_on_c, 15, 127, 127",
            "2, " + std::to_string(0x7F + 0x3FFF + 0x1FFFFF + 0x0FFFFFFF + 1) + ", Note_on_c, 15, 127, 0",
            "2, " + std::to_string(0x7F + 0x3FFF + 0x1FFFFF + 0x0FFFFFFF + 1) + ", End_track",
            "0, 0, End_of_file",
        };
        EXPECT_EQ(lines(r.out), expected) << (running ? "with" : "without") << " running status";
        // Exit status 0 is not enough: midicsv must also have had nothing to say on standard
        // error.
        EXPECT_EQ(r.err, "");
    }
}

} // namespace
