// sngdump --svg: the piano-roll picture of a song.
#include "minixml.h"
#include "songbuilder.h"

#include "sngdump/notes.h"
#include "sngdump/output.h"
#include "sngdump/song.h"
#include "sngdump/tool.h"

#include "testsupport/process.h"
#include "testsupport/tempdir.h"
#include "testsupport/wasmskip.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

using namespace songtest;
using xmltest::Element;

namespace {

// Bar lines and notes are placed at left + time * perunit, with 384 time units to a 4/4 measure,
// so such a measure is 96 wide. The expected positions below are worked out from these two numbers
// and must change along with the picture's layout.
constexpr double left = 130; // where the picture's time line begins
constexpr double perunit = 0.25;

// Draws in memory, without the command line tool. The name my.sng passed here comes back in the
// picture's title, where the tests look for it.
std::string svgof(const Bytes& file, int song = 0)
{
    std::ostringstream out;
    sngdump::printsvg(out, sngdump::readsong(file), song, "my.sng");
    return out.str();
}

std::unique_ptr<Element> parsed(const std::string& svg)
{
    xmltest::Parser p(svg);
    std::unique_ptr<Element> root = p.parse();
    // An EXPECT, because an ASSERT cannot be used in a function that returns a value. On a parse
    // error the caller gets a null pointer, so each test has to ASSERT_TRUE(root) before it
    // dereferences it.
    EXPECT_TRUE(root) << p.error() << "\n" << svg.substr(0, 2000);
    return root;
}

// The class attribute tells notes from the other rectangles in the picture. The pointers are not
// owned by the vector, so keep the parsed tree alive while using them.
std::vector<const Element*> noterects(const Element& root)
{
    std::vector<const Element*> out;
    for (const Element* r : root.all("rect"))
        if (r->attr("class") == "note")
            out.push_back(r);
    return out;
}

// Each text element ends in a newline, so a search for "\n100\n" matches a whole text and not part
// of a longer one. The very first text has no newline before it and cannot be found that way.
std::string alltext(const Element& root)
{
    std::string s;
    for (const Element* t : root.all("text"))
        s += t->text + "\n";
    return s;
}

// The count the decoder gives for the same song, to hold against the number of rectangles drawn.
std::size_t decodednotes(const Bytes& file, int song = 0)
{
    const sngdump::Song s = sngdump::readsong(file);
    return sngdump::notes(s.songs[song], sngdump::measurestarts(s.songs[song])).size();
}

// Notes on two channels and the drums, a meter change, a tempo change and
// notes over bar lines.
SongFile richsong()
{
    SongFile f;
    f.name("DEMO").tempo(100).channel(0, 73, 90, 20).channel(1, 33, 100, 15);
    // Key 67 starts at 288 with length 510, meaning it goes on, and its second event in measure 1
    // ends it at 96. The five events are therefore four notes.
    f.track(0, Track{{measure({note(0, 60, 100, 96), note(96, 64, 50, 96), notegoeson(288, 67, 120)}),
                      measure({notefromearlier(67, 120, 96), note(192, 72, 126, 24)}, 0x12)}});
    // Measure 1 is in 3/4 and so 288 units long: this note ends exactly on its closing bar line.
    f.track(1, Track{{measure({notegoeson(0, 36, 80)}), measure({notefromearlier(36, 80, 288)}, 0x12)}});
    // The drum kit event is a program change, which leaves three notes out of four events.
    f.track(9, Track{{measure({drumkit(0), note(0, 36, 110, 24), note(192, 38, 100, 24), note(192, 42, 60, 12)})}});
    // A second tempo in measure 1, so that the picture has both the song's own 100 and this 150 to
    // show.
    f.track(16, Track{{measure({}), measure({tempo(96, 150)}, 0x12)}});
    return f;
}

} // namespace

TEST(SngdumpSvg, APlainPictureWithOneRectanglePerNote)
{
    const Bytes file = richsong().bytes();
    const std::string svg = svgof(file);
    auto root = parsed(svg);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->name, "svg");
    EXPECT_EQ(root->attr("xmlns"), "http://www.w3.org/2000/svg");
    // Only elements and attributes every viewer draws: no scripts, style
    // sheets, images, links or fonts from elsewhere.
    const std::set<std::string> plain = {"svg", "title", "g", "rect", "line", "text"};
    std::vector<const Element*> everything;
    // The names after "text" are searched for only so that finding one fails the check against the
    // plain set.
    for (const char* name : {"svg", "title", "g", "rect", "line", "text", "script", "style", "image", "a", "use",
                             "foreignObject", "font", "defs"})
        for (const Element* e : root->all(name)) {
            EXPECT_TRUE(plain.count(e->name)) << e->name;
            for (const auto& [key, value] : e->attributes) {
                // Searching for href anywhere in the key also catches prefixed forms such as
                // xlink:href. The next check refuses keys that begin with "on", as event handlers
                // do.
                EXPECT_EQ(key.find("href"), std::string::npos) << key;
                EXPECT_NE(key.rfind("on", 0), 0u) << key;
                EXPECT_NE(key, "style");
            }
        }
    EXPECT_EQ(root->all("title").size(), 1u);
    EXPECT_EQ(root->all("title")[0]->text, "song 0 \"DEMO\" of my.sng");

    // Track 0: four notes (one over the bar line), track 1: one over the
    // bar line, the drums: three.
    EXPECT_EQ(noterects(*root).size(), 8u);
    EXPECT_EQ(noterects(*root).size(), decodednotes(file));
    const std::string words = alltext(*root);
    for (const char* w : {"\n100\n", "\n150\n", "\n0 4/4\n", "\n1 3/4\n", "\nC4\n", "\nBass Drum 1\n", "\nClosed Hi-Hat\n",
                          "track 0, channel 1, program 73 Flute, 4 notes\n",
                          "track 1, channel 2, program 33 Electric Bass (finger), 1 note\n",
                          "track 9, channel 10, drum kit, 3 notes\n"})
        EXPECT_NE(words.find(w), std::string::npos) << w << " in\n" << words;
    EXPECT_EQ(words.find("empty song"), std::string::npos);
    EXPECT_EQ(words.find("damaged"), std::string::npos);
    // Velocity 126 is fully opaque, 50 less so.
    std::set<std::string> opacities;
    for (const Element* r : noterects(*root))
        opacities.insert(r->attr("fill-opacity"));
    // Attributes are compared as text, so the number format counts too: "1.0" would fail here. 126
    // is the highest velocity an event from note() can carry, as it masks with 0x7E.
    EXPECT_TRUE(opacities.count("1"));
    EXPECT_TRUE(opacities.count("0.58"));
}

TEST(SngdumpSvg, ANoteOverBarLinesIsOneRectangle)
{
    // Key 60 from measure 2 at 288 to measure 4 at 96.
    Track t = emptymeasures(5);
    t.measures[2].events = {notegoeson(288, 60, 100)};
    // Start and length are both 510: the note comes from an earlier measure and goes on into the
    // next, so this event has neither a beginning nor an end of its own.
    t.measures[3].events = {note(510, 60, 100, 510)};
    t.measures[4].events = {notefromearlier(60, 100, 96)};
    const Bytes file = SongFile().track(3, t).bytes();
    auto root = parsed(svgof(file));
    ASSERT_TRUE(root);
    const auto rects = noterects(*root);
    ASSERT_EQ(rects.size(), 1u);
    // x is 130 + (768 + 288) * 0.25 = 394, and the width is 576 * 0.25 = 144. Both are whole
    // numbers, so the casts to int lose nothing.
    EXPECT_EQ(rects[0]->attr("x"), std::to_string(int(left + (2 * 384 + 288) * perunit)));
    EXPECT_EQ(rects[0]->attr("width"), std::to_string(int((96 + 384 + 96) * perunit)));

    const sngdump::Song song = sngdump::readsong(file);
    const auto notes = sngdump::notes(song.songs[0], sngdump::measurestarts(song.songs[0]));
    ASSERT_EQ(notes.size(), 1u);
    // Start and end count from the beginning of the song, not of the measure.
    EXPECT_EQ(notes[0].start, 2u * 384 + 288);
    EXPECT_EQ(notes[0].end, 4u * 384 + 96);
    EXPECT_EQ(notes[0].firstmeasure, 2u);
    EXPECT_EQ(notes[0].lastmeasure, 4u);
}

TEST(SngdumpSvg, ANoteOnTheSongWideTrackIsLeftOut)
{
    // A fault the checker reports (found by fuzz_sngread: the picture
    // counted the notes of 16 tracks only).
    const Bytes file = SongFile().track(0, Track{{measure({note(0, 60, 100, 96)})}})
                           .track(16, Track{{measure({note(0, 62, 100, 96)})}})
                           .bytes();
    // The file is invalid, yet it is still drawn: only the note on track 16 is missing, from the
    // picture and from notes() alike.
    EXPECT_FALSE(sngdump::readsong(file).valid());
    auto root = parsed(svgof(file));
    ASSERT_TRUE(root);
    EXPECT_EQ(noterects(*root).size(), 1u);
    EXPECT_EQ(decodednotes(file), 1u);
}

TEST(SngdumpSvg, AnEmptySongSaysSo)
{
    // Song 0 is written without a name and song 4 is the bare template record. Both keep the
    // template's name, so the same title is expected but for the number.
    for (int s : {0, 4}) {
        auto root = parsed(svgof(SongFile().bytes(), s));
        ASSERT_TRUE(root);
        EXPECT_TRUE(noterects(*root).empty());
        EXPECT_NE(alltext(*root).find("empty song: no notes"), std::string::npos) << s;
        EXPECT_EQ(root->all("title")[0]->text, "song " + std::to_string(s) + " \"NEW SONG  \" (no name) of my.sng");
    }
}

TEST(SngdumpSvg, ALongSongIsWideAndMarkedWhereItWasCut)
{
    // 300 measures with a note in each: 256 stored, the end record counts
    // all of them.
    Track t = emptymeasures(300);
    for (int i = 0; i < 300; ++i)
        t.measures[i].events = {note(0, 48 + i % 24, 100, 96)};
    // The builder stops after index 255 but writes the last index, 299, into the end record as
    // 0x2B and 0x01. That difference is what reveals the cut.
    const Bytes file = SongFile().track(0, t).bytes();
    auto root = parsed(svgof(file));
    ASSERT_TRUE(root);
    // Only stored measures take up room: 130 + 256 * 96 + 20 = 24726.
    EXPECT_EQ(root->attr("width"), std::to_string(int(left + 256 * 384 * perunit + 20)));
    EXPECT_EQ(noterects(*root).size(), 256u);
    EXPECT_NE(alltext(*root).find("cut here: later measures are not stored"), std::string::npos);
    // A song of exactly 256 measures was not cut.
    t.measures.resize(256);
    // Here the last index is 255, which agrees with the 256 measures stored.
    auto whole = parsed(svgof(SongFile().track(0, t).bytes()));
    ASSERT_TRUE(whole);
    EXPECT_EQ(alltext(*whole).find("cut here"), std::string::npos);
}

namespace {

struct Tool {
    int status;
    std::string out, err;
};

// Runs the tool inside the test process and captures both streams. The tests expect status 0 for
// success, 1 for a damaged file that was still drawn, and 2 for wrong usage or an output that
// cannot be written.
Tool runtool(std::vector<std::string> args)
{
    std::vector<const char*> argv{"sngdump"};
    // argv borrows the characters of args, so args must stay unchanged until the call below has
    // returned.
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    Tool t;
    // The sngdump:: is needed, since a plain runtool would name this helper.
    t.status = sngdump::runtool(int(argv.size()), argv.data(), out, err);
    t.out = out.str();
    t.err = err.str();
    return t;
}

} // namespace

TEST(SngdumpSvg, ADamagedFileIsDrawnAsFarAsItCouldBeRead)
{
    testsupport::TempDir dir;
    Bytes file = richsong().bytes();
    // Track 16 fills the last 16 bytes, so it goes completely, and 4 more bytes come off the end
    // of the drums' 32.
    file.resize(file.size() - 20); // into the drums' track
    const std::string name = dir.write("cut.sng", file);
    Tool t = runtool({"--svg", name});
    EXPECT_EQ(t.status, 1);
    auto root = parsed(t.out);
    ASSERT_TRUE(root);
    EXPECT_EQ(noterects(*root).size(), decodednotes(file));
    // Four notes on track 0 and one on track 1 lie before the cut.
    EXPECT_GE(noterects(*root).size(), 5u) << "tracks 0 and 1 are whole";
    EXPECT_NE(alltext(*root).find("damaged file: "), std::string::npos);
    EXPECT_NE(t.err.find("problem at 0x"), std::string::npos) << t.err;
    EXPECT_NE(t.err.find("\ninvalid: "), std::string::npos) << t.err;
}

TEST(SngdumpSvg, TheSongToDrawAndTheFileToWrite)
{
    testsupport::TempDir dir;
    SongFile second;
    second.name("SECOND").track(2, Track{{measure({note(0, 50, 100, 96), note(96, 52, 100, 96)})}});
    // The second song is built as song 0 of its own SongFile, then copied into place 3, while song
    // 0 here stays the rich one.
    const std::string name = dir.write("set.sng", richsong().song(3, second).bytes());

    Tool three = runtool({"--svg", "--song", "3", name});
    ASSERT_EQ(three.status, 0) << three.err;
    auto root = parsed(three.out);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->all("title")[0]->text, "song 3 \"SECOND\" of " + name);
    EXPECT_EQ(noterects(*root).size(), 2u);

    const std::string picture = dir.file("song 3.svg");
    // Also covers the --song=3 spelling and a file name with a space. With -o nothing goes to
    // standard output, and the file must hold the same bytes that the run above printed.
    Tool written = runtool({"--svg", "--song=3", "-o", picture, name});
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "");
    const Bytes bytes = testsupport::TempDir::read(picture);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), three.out);

    // Without --svg the option narrows the text listing to the one song.
    Tool listing = runtool({"--song", "3", name});
    EXPECT_EQ(listing.status, 0);
    EXPECT_NE(listing.out.find("\nsong 3: name \"SECOND\""), std::string::npos) << listing.out;
    EXPECT_EQ(listing.out.find("\nsong 0: "), std::string::npos) << listing.out;

    struct Usage {
        std::vector<std::string> args;
        const char* complaint;
    } usages[] = {
        {{"--svg", "--song", "10", name}, "sngdump: option --song takes a song number 0 to 9, not 10\n"},
        {{"--svg", "--song", "x", name}, "sngdump: option --song takes a song number 0 to 9, not x\n"},
        {{"--svg", "--json", name}, "sngdump: --json or --svg, not both\n"},
        {{"--json", "--song", "1", name}, "sngdump: option --song does not go with --json, which holds every song\n"},
    };
    for (const Usage& u : usages) {
        Tool t = runtool(u.args);
        EXPECT_EQ(t.status, 2) << u.complaint;
        // The complaint must come first in the error output; more text may follow it.
        EXPECT_EQ(t.err.rfind(u.complaint, 0), 0u) << t.err;
        EXPECT_EQ(t.out, "");
    }
    Tool nowhere = runtool({"--svg", "-o", dir.file("no such folder/x.svg"), name});
    EXPECT_EQ(nowhere.status, 2);
    EXPECT_NE(nowhere.err.find("error: cannot write "), std::string::npos) << nowhere.err;
}

namespace {

// Width and height from a PNG's header; 0 when it is not a PNG.
std::pair<unsigned, unsigned> pngsize(const Bytes& png)
{
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The size is checked first, as the later tests and reads reach up to byte 23. The type IHDR
    // stands at 12, after the signature and the chunk length, followed by width at 16 and height
    // at 20.
    if (png.size() < 24 || !std::equal(signature, signature + 8, png.begin()) ||
        std::string(png.begin() + 12, png.begin() + 16) != "IHDR")
        return {0, 0};
    // Big-endian: 00 00 01 90 gives 400. The cast on the first byte matters, because a value of
    // 0x80 or more shifted by 24 would not fit an int.
    auto word = [&](std::size_t at) { return unsigned(png[at]) << 24 | png[at + 1] << 16 | png[at + 2] << 8 | png[at + 3]; };
    return {word(16), word(20)};
}

} // namespace

TEST(SngdumpSvg, ARealRendererDrawsIt)
{
    TESTSUPPORT_SKIP_UNDER_WASM(programs);
    const std::string rsvg = RSVG_CONVERT_EXE;
    if (rsvg.empty())
        GTEST_SKIP() << "rsvg-convert is not installed (Debian: apt-get install librsvg2-bin)";
    testsupport::TempDir dir;
    const std::string svg = svgof(richsong().bytes());
    auto root = parsed(svg);
    ASSERT_TRUE(root);
    const std::string width = root->attr("width");
    const std::string height = root->attr("height");
    dir.write("song.svg", Bytes(svg.begin(), svg.end()));
    // The same size in white alone, to tell a blank picture.
    const std::string blank = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + width + "\" height=\"" + height +
                              "\"><rect width=\"" + width + "\" height=\"" + height + "\" fill=\"#ffffff\"/></svg>\n";
    dir.write("blank.svg", Bytes(blank.begin(), blank.end()));
    for (const char* name : {"song", "blank"}) {
        const std::string n = name;
        testsupport::Ran r = testsupport::run({rsvg, {"-o", n + ".png", n + ".svg"}, dir.path().u8string(), {}});
        // Stops here on failure, since the PNG files read below would not be there.
        ASSERT_EQ(r.status, 0) << n << ": " << r.err;
    }
    const Bytes png = testsupport::TempDir::read(dir.file("song.png"));
    const Bytes white = testsupport::TempDir::read(dir.file("blank.png"));
    EXPECT_EQ(pngsize(png), std::make_pair(unsigned(std::stoul(width)), unsigned(std::stoul(height))));
    // Equal sizes make the byte counts comparable: what differs between the two files is then the
    // drawing itself.
    EXPECT_EQ(pngsize(white), pngsize(png));
    // Notes, lines and words take far more room than white does.
    EXPECT_GT(png.size(), 4 * white.size()) << png.size() << " bytes against " << white.size();
}
