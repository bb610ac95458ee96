// General MIDI program and drum names.
#include "smfkit/gmnames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace {

// Programs count from 0, so 127 is the last. The table takes the start of nearly every group of
// eight, both ends of the range, and numbers outside it, which must give a null pointer.
TEST(GmNames, Programs)
{
    struct Case {
        const char* what;
        int program;
        const char* name;
    } cases[] = {
        {"first", 0, "Acoustic Grand Piano"},
        {"last piano", 7, "Clavi"},
        {"first organ", 16, "Drawbar Organ"},
        {"first guitar", 24, "Acoustic Guitar (nylon)"},
        {"first bass", 32, "Acoustic Bass"},
        {"first strings", 40, "Violin"},
        {"first ensemble", 48, "String Ensemble 1"},
        {"first brass", 56, "Trumpet"},
        {"first reed", 64, "Soprano Sax"},
        {"first pipe", 72, "Piccolo"},
        {"first lead", 80, "Lead 1 (square)"},
        {"first pad", 88, "Pad 1 (new age)"},
        {"first effect", 96, "FX 1 (rain)"},
        {"first ethnic", 104, "Sitar"},
        {"first percussive", 112, "Tinkle Bell"},
        {"first sound effect", 120, "Guitar Fret Noise"},
        {"last", 127, "Gunshot"},
        {"below the range", -1, nullptr},
        {"the drum kit's number", 128, nullptr},
        {"far above", 100000, nullptr},
    };
    for (const Case& c : cases) {
        const char* name = smfkit::gmprogramname(c.program);
        // A null name in the table asks for a null result; otherwise the characters are compared,
        // not the addresses.
        if (!c.name)
            EXPECT_EQ(name, nullptr) << c.what;
        else
            EXPECT_STREQ(name, c.name) << c.what;
    }
}

TEST(GmNames, EveryProgramHasItsOwnName)
{
    // The set drops duplicates, so two programs sharing a name would leave fewer than 128 entries.
    std::set<std::string> names;
    for (int p = 0; p < 128; ++p) {
        const char* name = smfkit::gmprogramname(p);
        // This has to stop the test, as strlen() below must not be given a null pointer.
        ASSERT_NE(name, nullptr) << p;
        EXPECT_GT(std::strlen(name), 0u) << p;
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 128u);
}

// The drum map covers keys 35 to 81 only, so 34 and 82 are the nearest keys without a name.
TEST(GmNames, Drums)
{
    struct Case {
        const char* what;
        int key;
        const char* name;
    } cases[] = {
        {"first", 35, "Acoustic Bass Drum"},
        {"bass drum", 36, "Bass Drum 1"},
        {"snare", 38, "Acoustic Snare"},
        {"closed hi-hat", 42, "Closed Hi-Hat"},
        {"crash", 49, "Crash Cymbal 1"},
        {"ride", 51, "Ride Cymbal 1"},
        {"middle C", 60, "Hi Bongo"},
        {"claves", 75, "Claves"},
        {"last", 81, "Open Triangle"},
        {"below the map", 34, nullptr},
        {"above the map", 82, nullptr},
        {"key 0", 0, nullptr},
        {"negative", -36, nullptr},
    };
    for (const Case& c : cases) {
        const char* name = smfkit::gmdrumname(c.key);
        if (!c.name)
            EXPECT_EQ(name, nullptr) << c.what;
        else
            EXPECT_STREQ(name, c.name) << c.what;
    }
    std::set<std::string> names;
    for (int k = 35; k <= 81; ++k) {
        // Building a std::string from a null pointer is undefined, so a missing name ends the test
        // before the insert.
        ASSERT_NE(smfkit::gmdrumname(k), nullptr) << k;
        names.insert(smfkit::gmdrumname(k));
    }
    // 81 - 35 + 1 = 47 keys, each with a name of its own.
    EXPECT_EQ(names.size(), 47u);
}

} // namespace
