// The song's time line: bars, whole notes, events in time order and the
// problems met; and the same notes in the note listing and the picture.
#include "damagedsongs.h"
#include "minixml.h"
#include "songbuilder.h"

#include "sngdump/describe.h"
#include "sngdump/output.h"
#include "sngdump/song.h"
#include "sngdump/timeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

using namespace songtest;

namespace {

using Lines = std::vector<std::string>;

std::string noteline(int track, int key, int velocity, std::uint64_t start, std::uint64_t end)
{
    return std::to_string(track) + " " + std::to_string(key) + " " + std::to_string(velocity) + " " +
           std::to_string(start) + " " + std::to_string(end);
}

Lines timelinenotes(const sngdump::Timeline& t)
{
    Lines out;
    for (const sngdump::Note& n : t.notes)
        out.push_back(noteline(n.track, n.key, n.velocity, n.start, n.end));
    return out;
}

// "  s0 t0 C4 (60) velocity 100 from 288 to 480 (measures 0 to 1)"
Lines listednotes(const sngdump::Song& song)
{
    std::ostringstream out;
    sngdump::printnotes(out, song, 0);
    Lines notes;
    std::istringstream in(out.str());
    std::string line;
    while (std::getline(in, line)) {
        int track = 0, key = 0, velocity = 0;
        unsigned long long start = 0, end = 0;
        char name[8];
        if (std::sscanf(line.c_str(), "  s0 t%d %7s (%d) velocity %d from %llu to %llu", &track, name, &key, &velocity,
                        &start, &end) == 6)
            notes.push_back(noteline(track, key, velocity, start, end));
    }
    return notes;
}

// The picture's note rectangles as "x width" in pixels, and the same made
// from notes (24 pixels per beat from x = 130, at least 1 pixel wide).
std::string rect(double x, double width)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f %.2f", x, width);
    return buf;
}
Lines drawnrects(const sngdump::Song& song)
{
    std::ostringstream out;
    sngdump::printsvg(out, song, 0, "my.sng");
    const std::string svg = out.str();
    xmltest::Parser p(svg);
    std::unique_ptr<xmltest::Element> root = p.parse();
    Lines rects;
    if (!root)
        return rects;
    for (const xmltest::Element* r : root->all("rect"))
        if (r->attr("class") == "note")
            rects.push_back(rect(std::stod(r->attr("x")), std::stod(r->attr("width"))));
    std::sort(rects.begin(), rects.end());
    return rects;
}
Lines rectsof(const Lines& notes)
{
    Lines rects;
    for (const std::string& n : notes) {
        int track, key, velocity;
        double start, end;
        std::istringstream(n) >> track >> key >> velocity >> start >> end;
        rects.push_back(rect(130 + start * 0.25, std::max(1.0, (end - start) * 0.25)));
    }
    std::sort(rects.begin(), rects.end());
    return rects;
}

TEST(Timeline, DamagedSongsGiveTheSameNotesEverywhere)
{
    for (const DamagedSong& c : damagedsongs()) {
        const Bytes file = c.file.bytes();
        const sngdump::Song song = sngdump::readsong(file);
        EXPECT_EQ(timelinenotes(sngdump::songtimeline(song.songs[0])), c.notes) << c.what;
        EXPECT_EQ(listednotes(song), c.notes) << c.what;
        EXPECT_EQ(drawnrects(song), rectsof(c.notes)) << c.what;
        ASSERT_EQ(song.problems.size(), c.problems.size()) << c.what << "\n" << sngdump::problemlines(song);
        for (std::size_t i = 0; i < c.problems.size(); ++i)
            EXPECT_NE(song.problems[i].message.find(c.problems[i]), std::string::npos)
                << c.what << ": " << song.problems[i].message;
    }
}

TEST(Timeline, BarsAndEventsInTimeOrder)
{
    // Track 16 in 6/8 then 2/4; track 1's events out of time order in its
    // bar, and a position past the end of its 2/4 bar.
    const Bytes file = SongFile()
                           .track(1, Track{{measure({control(200, 7, 90), pitch(10, 8192)}, 0x25),
                                            measure({aftertouch(250, 5)}, 0x11)}})
                           .track(16, Track{{measure({tempo(100, 150)}, 0x25), measure({}, 0x11)}})
                           .bytes();
    const sngdump::Timeline t = sngdump::songtimeline(sngdump::readsong(file).songs[0]);
    ASSERT_EQ(t.bars.size(), 2u);
    EXPECT_EQ(t.bars[0].metercode, 0x25);
    EXPECT_EQ(t.bars[1].start, 288u);
    EXPECT_EQ(t.bars[1].length, 192u);
    EXPECT_EQ(t.bars[1].metertrack, 16);
    EXPECT_EQ(t.end(), 480u);
    Lines events;
    for (const sngdump::TimedEvent& e : t.events)
        events.push_back(std::to_string(e.track) + " @" + std::to_string(e.time) + " bar " + std::to_string(e.bar));
    EXPECT_EQ(events, (Lines{"1 @10 bar 0", "16 @100 bar 0", "1 @200 bar 0", "1 @538 bar 1"}));
    EXPECT_TRUE(t.notes.empty());
}

TEST(Timeline, ATrackCutAfterMeasure255MayGoOn)
{
    // tunepack keeps 256 measures of a longer song: a note that goes on in
    // the last of them went on in measures the file does not store.
    Track t = emptymeasures(256);
    t.measures[254].events = {notegoeson(0, 60, 100)};
    t.measures[255].events = {notefromearlier(60, 100, 510)};
    const sngdump::Song song = sngdump::readsong(SongFile().track(3, t).bytes());
    EXPECT_TRUE(song.valid()) << sngdump::problemlines(song);
    const sngdump::Timeline line = sngdump::songtimeline(song.songs[0]);
    ASSERT_EQ(line.notes.size(), 1u);
    EXPECT_EQ(line.notes[0].start, 254u * 384);
    EXPECT_EQ(line.notes[0].end, 256u * 384);
    EXPECT_TRUE(line.notes[0].held);
}

TEST(Timeline, ReadFromBytesWhateverTheyAre)
{
    const Bytes file = damagedsongs()[3].file.bytes();
    const sngdump::Timeline whole = sngdump::readtimeline(file.data(), file.size(), 0);
    EXPECT_EQ(whole.notes.size(), 3u);
    EXPECT_EQ(whole.problems.size(), 3u);
    // Cut inside the track data, and no bytes at all: what could be read,
    // and the file's problems.
    const sngdump::Timeline cut = sngdump::readtimeline(file.data(), 3718 + 10, 0);
    EXPECT_FALSE(cut.problems.empty());
    EXPECT_LE(cut.notes.size(), 1u);
    const sngdump::Timeline none = sngdump::readtimeline(nullptr, 0, 7);
    EXPECT_TRUE(none.bars.empty());
    EXPECT_FALSE(none.problems.empty());
}

} // namespace
