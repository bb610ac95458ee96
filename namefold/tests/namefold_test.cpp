/*
 * Checks the folding of text to ASCII names, mostly through tables of inputs and expected results.
 * The first two tests cover decoding and the fold table, the third adds cutting and blank names,
 * and the last runs whole paths through both the stem and the finished song name. A failed row
 * prints its input and the loop goes on, so one run shows every row that fails.
 */
#include "namefold/namefold.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row: the input bytes and the ASCII text expected from them, shared by the folding and the
// song name tests.
struct Fold {
    std::string text;
    std::string ascii;
};

TEST(Toascii, ReadsUtf8AndLatin1AndLeavesOutWhatItCannotShow)
{
    // Some literals are split because a hex escape takes in every hex digit that follows: "\x9f"
    // "e" joined would read as \x9fe. Malformed sequences fall back byte by byte: in ED A0 80 the
    // second byte is above 9F, so ED becomes i, A0 a space and 80 nothing.
    const Fold folds[] = {
        {"Fur Elise ~!", "Fur Elise ~!"},
        {"F\xc3\xbcr Elise", "Fur Elise"},                // UTF-8
        {"F\xfcr Elise", "Fur Elise"},                    // the same in Latin-1
        {"F\xc3\xbcr Elise\xc3", "Fur EliseA"},           // cut inside the last character: Latin-1 A with tilde
        {"Stra\xc3\x9f" "e \xc3\x86 3\xc3\x97" "4", "Strasse AE 3x4"},
        {"\xc5\x92uvre \xc5\xbf \xc4\xb2", "OEuvre s IJ"}, // Latin Extended-A
        {"a\xc2\xa0" "b", "a b"},                         // no-break space
        {"\xc2\xa9 2020 \xc2\xbd\xc3\xb7", " 2020 "},     // signs are left out
        {"\xe4\xb8\xad\xe6\x96\x87", ""},                 // characters beyond the table
        {"\xf0\x9f\x8e\xb9 Piano", " Piano"},             // four bytes, one character
        {"\t\n\x7f\x1b" "A", "A"},                        // control characters
        {"\xc0\xaf", "A"},                                // overlong: two Latin-1 characters
        {"\xe0\x80\xaf", "a"},                            // overlong in three bytes
        {"\xed\xa0\x80", "i "},                           // a surrogate
        {"\xf4\x90\x80\x80", "o"},                        // above U+10FFFF
        {"\xe2\x82", "a"},                                // a sequence cut short
        {"\xe2\x82" "A", "aA"},                           // broken by an ASCII letter
        {"\x80\x9f\xa0", " "},                            // C1 controls, then Latin-1 no-break space
        {"", ""},
    };
    for (const Fold& fold : folds)
        EXPECT_EQ(namefold::toascii(fold.text), fold.ascii) << fold.text;
}

TEST(Toascii, FoldsEveryLetterOfLatin1ToItsAsciiLetter)
{
    // Latin-1 bytes and their UTF-8 forms fold alike.
    for (int c = 0xA0; c <= 0xFF; ++c) {
        const std::string latin1(1, static_cast<char>(c));
        // Two bytes are enough for this range: E9 >> 6 is 3, which gives C3, and its low six bits
        // give A9.
        const std::string utf8{static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        const std::string ascii = namefold::toascii(latin1);
        EXPECT_EQ(namefold::toascii(utf8), ascii) << c;
        for (char a : ascii)
            EXPECT_TRUE(a >= 0x20 && a <= 0x7E) << c;
        // From C0 up only the division sign F7 may fold to nothing; the multiplication sign D7
        // stays in the check, as it becomes x.
        if (c >= 0xC0 && c != 0xF7) {
            EXPECT_FALSE(ascii.empty()) << "letter " << c;
        }
    }
    EXPECT_EQ(namefold::toascii("\xc3\xa0\xc3\xa9\xc3\xae\xc3\xb5\xc3\xbc\xc3\xbf\xc3\xb1\xc3\xa7"), "aeiouync");
}

TEST(Songname, IsFoldedCutAndNamesNothingWhenBlank)
{
    // The expected names are for a length of 10. Six sharp s fold to twelve letters, of which ten
    // stay, while ten spaces before "Late" use up the whole length and leave a blank name, which
    // is returned empty.
    const Fold names[] = {
        {"F\xc3\xbcr Elise", "Fur Elise"},
        {"Moonlight Sonata", "Moonlight "},
        {"\xc3\x9f\xc3\x9f\xc3\x9f\xc3\x9f\xc3\x9f\xc3\x9f", "ssssssssss"}, // cut after folding
        {" Intro", " Intro"},
        {"          Late", ""}, // ten spaces are all that fits
        {"   ", ""},
        {"\xe4\xb8\xad\xe6\x96\x87", ""},
        {"\xc2\xa0\xc2\xa0", ""},
        {"", ""},
    };
    for (const Fold& name : names)
        EXPECT_EQ(namefold::songname(name.text, 10), name.ascii) << name.text;
    EXPECT_EQ(namefold::cut("abc", 2), "ab");
    EXPECT_EQ(namefold::cut("abc", 5), "abc");
    EXPECT_TRUE(namefold::isblank(""));
    EXPECT_TRUE(namefold::isblank("  "));
    EXPECT_FALSE(namefold::isblank(" a"));
}

// One path with the separators to split it by, the stem expected as raw bytes, and the song name
// after folding and cutting that stem.
struct FileName {
    std::string path;
    namefold::Separators separators;
    std::string stem;
    std::string song;
};

TEST(Songnamefromfile, IsTheLastComponentWithoutItsLastExtension)
{
    using S = namefold::Separators;
    // A backslash splits the path only under slashorbackslash; under slash it is an ordinary
    // character of the name. Only the last dot of the last component counts, so "x.tar.mid" keeps
    // "x.tar" and the dot in "a.b/song" cuts nothing.
    const FileName files[] = {
        {"pop909_049.mid", S::slash, "pop909_049", "pop909_049"},
        {"midi/classics/Ode.MID", S::slash, "Ode", "Ode"},
        {"x.tar.mid", S::slash, "x.tar", "x.tar"},
        {"song.", S::slash, "song", "song"},
        {"song", S::slash, "song", "song"},
        {".mid", S::slash, ".mid", ".mid"},
        {"dir/.hidden", S::slash, ".hidden", ".hidden"},
        {"a.b/song", S::slash, "song", "song"},
        {"songs/", S::slash, "", ""},
        {"C:\\midi\\Ode.mid", S::slashorbackslash, "Ode", "Ode"},
        {"C:/midi\\old/Ode.mid", S::slashorbackslash, "Ode", "Ode"},
        {"back\\slash.mid", S::slash, "back\\slash", "back\\slash"},
        {"dir/F\xc3\xbcr Elise.mid", S::slash, "F\xc3\xbcr Elise", "Fur Elise"},
        {"dir/F\xfcr Elise.mid", S::slash, "F\xfcr Elise", "Fur Elise"},
        {"A very long file name.mid", S::slash, "A very long file name", "A very lon"},
        {"\xe4\xb8\xad\xe6\x96\x87.mid", S::slash, "\xe4\xb8\xad\xe6\x96\x87", ""},
        {"   .mid", S::slash, "   ", ""},
    };
    for (const FileName& file : files) {
        EXPECT_EQ(namefold::stem(file.path, file.separators), file.stem) << file.path;
        // The length of 10 cuts the song name but not the stem: "A very long file name" ends as "A
        // very lon".
        EXPECT_EQ(namefold::songnamefromfile(file.path, 10, file.separators), file.song) << file.path;
    }
}

} // namespace
