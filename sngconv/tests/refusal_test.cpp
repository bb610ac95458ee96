// Files the conversion cannot start on: refused before any pass, no song
// file written, an existing target left as it was, status 1.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "conversionhelpers.h"

namespace {

using namespace convtest;
using testsupport::TempDir;

// Stands in the target before a conversion; finding the same bytes afterwards shows that the
// refusal came before the target was replaced.
const Bytes precious = {'m', 'y', ' ', 's', 'o', 'n', 'g'};

struct Refused {
    int status;
    std::string messages;
    Bytes target; // the target's bytes afterwards
};

// Rewrites the target on every call, so several conversions can share one directory without one
// result hiding the damage done by another.
Refused convertpath(const TempDir& dir, const std::string& midfile)
{
    std::string target = dir.write("out.sng", precious);
    sngtest::CapturedMessages captured;
    Refused r;
    r.status = sngconv::convert(midfile.c_str(), target.c_str(), captured.messages);
    r.messages = captured.text();
    r.target = TempDir::read(target);
    return r;
}

// The result holds its own strings and bytes, so it stays usable after the temporary directory
// goes out of scope.
Refused convertbytes(const Bytes& midi)
{
    TempDir dir;
    return convertpath(dir, dir.write("in.mid", midi));
}

// Repeats the small letters a to z. The header's "MThd" has capitals, so the filler cannot contain
// it by chance, whatever its length.
Bytes junk(std::size_t n)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>('a' + i % 26);
    return b;
}

Track onenote()
{
    Track t;
    t.noteon(0, 0, 60, 100).noteoff(96, 0, 60).end();
    return t;
}

TEST(Refusal, FileThatCannotBeOpened)
{
    TempDir dir;
    std::string missing = dir.file("missing.mid");
    Refused r = convertpath(dir, missing);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.messages, "error: cannot open " + missing + ": No such file or directory\n");
    EXPECT_EQ(r.target, precious);

    // On POSIX systems fopen can succeed on a directory for reading and fail only at the first
    // read. The refusal must still be worded as a file that cannot be opened.
    std::filesystem::create_directory(dir.file("folder.mid"));
    Refused folder = convertpath(dir, dir.file("folder.mid"));
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.messages, "error: cannot open " + dir.file("folder.mid") + ": Is a directory\n");
    EXPECT_EQ(folder.target, precious);
}

TEST(Refusal, HeaderTheReaderRejects)
{
    // The 4000 bytes of filler here are rejected and the 1000 in the NotRefused test are accepted,
    // so the two tests together bracket the reach of the header search.
    struct Case {
        const char* what;
        Bytes midi;
        std::string messages;
    } cases[] = {
        {"an empty file", {}, "error: missing midi header MThd\n"},
        {"a web page", Bytes{'<', 'h', 't', 'm', 'l', '>', '\n'}, "error: missing midi header MThd\n"},
        {"the header beyond the reach of the search", Smf(1, 96).prefix(junk(4000)).track(onenote()).bytes(),
         "error: missing midi header MThd\n"},
        {"a header chunk of 4 bytes", Smf(1, 96).headerlength(4).track(onenote()).bytes(), "error: illegal midi header\n"},
        {"SMPTE division, 25 frames of 40", Smf(1, 0xE728).track(onenote()).bytes(),
         "error: unsupported midi time division (SMPTE or zero)\n"},
        {"division 0", Smf(1, 0).track(onenote()).bytes(), "error: unsupported midi time division (SMPTE or zero)\n"},
    };
    for (const Case& c : cases) {
        Refused r = convertbytes(c.midi);
        EXPECT_EQ(r.status, 1) << c.what;
        // Compares the whole output rather than its diagnostics, so a single progress line would
        // fail the test.
        EXPECT_EQ(r.messages, c.messages) << c.what << ": nothing else, not even a pass";
        EXPECT_EQ(r.target, precious) << c.what;
    }
}

TEST(Refusal, NotRefused)
{
    // Foreign bytes before the header within the search's reach.
    Converted prefixed = convert(Smf(1, 96).prefix(junk(1000)).track(onenote()).bytes());
    EXPECT_EQ(prefixed.status, 0) << prefixed.messages;
    EXPECT_EQ(trackevents(prefixed.song, 0), (Lines{"m0 @0 note C4 (60) velocity 100 length 96"}));

    // A damaged format word (0x6D01) is read as format 1, with a warning.
    const Bytes damagedformat = Smf(0x6D01, 96).track(onenote()).bytes();
    // Pins the input itself: format 6d01, one track, division 0x0060 = 96, and a track of 0x0c =
    // 12 bytes made of three events of four bytes. The warning's 27905 is 0x6D01 in decimal.
    ASSERT_EQ(hexof(damagedformat), "4d546864000000066d01000100604d54726b0000000c00903c6460803c0000ff2f00");
    Converted format = convert(damagedformat);
    EXPECT_EQ(format.status, 0) << format.messages;
    EXPECT_EQ(trackevents(format.song, 0), (Lines{"m0 @0 note C4 (60) velocity 100 length 96"}));
    EXPECT_EQ(diagnostics(format.messages), "warning: unknown midi format 27905 read as format 1\n");

    // No tracks at all: an empty song.
    Converted none = convert(Smf(1, 96).ntracks(0).track(onenote()).bytes());
    // A track chunk with a note does follow the header, yet the count of 0 in the header decides
    // and the note is not read.
    EXPECT_EQ(none.status, 0) << none.messages;
    ASSERT_TRUE(none.written);
    EXPECT_TRUE(none.song.valid());
    for (const auto& track : none.song.songs[0].tracks)
        EXPECT_TRUE(track.empty());
    EXPECT_EQ(diagnostics(none.messages), "");

    // A track list that does not start with a track: the song is written
    // (empty) and the error makes the status 1.
    Converted notrack = convert(Smf(1, 96).ntracks(1).tail({'M', 'T', 'x', 'x', 0, 0, 0, 0}).bytes());
    // Status 1 together with a written file separates this from the refusals above, which leave
    // the target alone.
    EXPECT_EQ(notrack.status, 1);
    EXPECT_TRUE(notrack.written);
    EXPECT_EQ(diagnostics(notrack.messages), "error: missing midi track MTrk\n");
}

} // namespace
