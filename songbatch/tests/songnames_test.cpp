// The song file names a batch gives its MIDI files, and the names that
// clash.
#include "songbatch/songnames.h"

#include <gtest/gtest.h>

namespace {

// Only the last extension is replaced, so "a.b.mid" keeps "a.b", and a leading dot begins no
// extension. The empty names come from the standard stream check and from stems that name no file.
TEST(SongNames, LastComponentWithTheSongExtension)
{
    struct Case {
        const char* midfile;
        const char* name; // "": none
    } cases[] = {
        {"Ode to Joy.mid", "Ode to Joy.sng"},
        {"music/evening/Ode to Joy.MID", "Ode to Joy.sng"},
        {"song", "song.sng"},
        {"a.b.mid", "a.b.sng"},
        {".hidden", ".hidden.sng"},
        {u8"Für Elise.kar", u8"Für Elise.sng"},
        {"-", ""},
        {"music/", ""},
        {"..", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(songbatch::songfilename(c.midfile), c.name) << c.midfile;
}

// The complaint lists the two inputs in their order but spells the name as the later one does:
// x.mid before X.KAR gives X.sng. An input without a name is refused with DOS names too, because
// that check comes before the DOS branch.
TEST(SongNames, TwoInputsWithOneNameAreRefused)
{
    struct Case {
        std::vector<std::string> midfiles;
        std::vector<std::string> names; // empty: refused
        std::string complaint;
        bool dosnames = false;
    } cases[] = {
        {{"a.mid", "b/c.mid", "d.kar"}, {"a.sng", "c.sng", "d.sng"}, ""},
        {{"a/x.mid", "b/x.mid"}, {}, "a/x.mid and b/x.mid would both be x.sng"},
        {{"x.mid", "y.mid", "X.KAR"}, {}, "x.mid and X.KAR would both be X.sng"},
        {{"x.mid", "x.mid"}, {}, "x.mid and x.mid would both be x.sng"},
        {{"x.mid", "-"}, {}, "- names no file to name a song file after"},
        // DOS names number what would clash.
        {{"Ode to Joy.mid", "a/x.mid", "b/x.mid", u8"Für Elise.mid"},
         {"ODETOJOY.SNG", "X~1.SNG", "X~2.SNG", "FURELISE.SNG"},
         "",
         true},
        {{"Greatest hits 1.mid", "Greatest hits 2.mid"}, {"GREATE~1.SNG", "GREATE~2.SNG"}, "", true},
        {{"x.mid", "-"}, {}, "- names no file to name a song file after", true},
    };
    for (const Case& c : cases) {
        // Fresh for each case: songfilenames() does not clear it on success, so text left from a
        // refusal would fail the next accepted case.
        std::string complaint;
        EXPECT_EQ(songbatch::songfilenames(c.midfiles, c.dosnames, complaint), c.names) << c.complaint;
        EXPECT_EQ(complaint, c.complaint);
    }
}

} // namespace
