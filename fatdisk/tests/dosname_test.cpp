// The DOS 8.3 names of file names.
#include "fatdisk/dosname.h"

#include <gtest/gtest.h>

namespace {

TEST(DosName, Names)
{
    struct Case {
        std::vector<std::string> names;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"Ode to Joy.sng"}, {"ODETOJOY.SNG"}},
        {{"a.sng"}, {"A.SNG"}},
        // Letters outside ASCII fold to their ASCII letters; the rest are left out.
        {{"Für Elise.sng", "Ça va \xE0 l'\xE9t\xE9.sng", "夜曲.sng", "Straße.sng"}, {"FURELISE.SNG", "CAVAAL'E.SNG", "SONG.SNG", "STRASSE.SNG"}},
        {{"README"}, {"README"}},
        {{"my_song-1 (live).sng"}, {"MY_SONG-.SNG"}},
        {{"{x}~!#$%&'()@^.sng"}, {"{X}~!#$%.SNG"}},
        {{"a+b=c;d,e[f].sng"}, {"ABCDEF.SNG"}},
        {{"song.backup.sng"}, {"SONGBACK.SNG"}},
        {{"archive.tar.gz"}, {"ARCHIVET.GZ"}},
        {{"long.extension"}, {"LONG.EXT"}},
        {{".sng"}, {"SNG"}},
        {{"+++.sng"}, {"SONG.SNG"}},
        {{"con.sng", "Com1.sng", "COM0.sng"}, {"_CON.SNG", "_COM1.SNG", "COM0.SNG"}},
        // Names that clash are numbered in their order; the others keep theirs.
        {{"Greatest hits 1.sng", "Greatest hits 2.sng", "Greatest.sng"},
         {"GREATE~1.SNG", "GREATE~2.SNG", "GREATE~3.SNG"}},
        {{"song.sng", "SONG.sng", "other.sng"}, {"SONG~1.SNG", "SONG~2.SNG", "OTHER.SNG"}},
        // A numbered name never meets a name that is one already.
        {{"GREATE~1.sng", "Greatest hits a.sng", "Greatest hits b.sng"},
         {"GREATE~1.SNG", "GREATE~2.SNG", "GREATE~3.SNG"}},
        // The extension is part of the name: these do not clash.
        {{"song.sng", "song.mid"}, {"SONG.SNG", "SONG.MID"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fatdisk::dosnames(c.names), c.expected) << c.names.front();
}

TEST(DosName, TenAndMoreClashesKeepEightCharacters)
{
    std::vector<std::string> names(12, "Greatest hits.sng");
    const std::vector<std::string> got = fatdisk::dosnames(names);
    EXPECT_EQ(got[0], "GREATE~1.SNG");
    EXPECT_EQ(got[8], "GREATE~9.SNG");
    EXPECT_EQ(got[9], "GREAT~10.SNG");
    EXPECT_EQ(got[11], "GREAT~12.SNG");
}

TEST(DosName, Validity)
{
    for (const char* good : {"A", "ODETOJOY.SNG", "A.B", "{X}~!#$%.SNG", "12345678.123"})
        EXPECT_TRUE(fatdisk::isdosname(good)) << good;
    for (const char* bad : {"", ".SNG", "A.", "123456789.SNG", "A.SNGX", "a.sng", "A B.SNG", "A.B.C", "A+B"})
        EXPECT_FALSE(fatdisk::isdosname(bad)) << bad;
    for (const std::string& name : fatdisk::dosnames({"x y z.sng", "+++", "con", std::string(300, 'q') + ".sng"}))
        EXPECT_TRUE(fatdisk::isdosname(name)) << name;
}

} // namespace
