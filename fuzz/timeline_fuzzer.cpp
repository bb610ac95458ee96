// A song's time line on the fuzzer's bytes, as a song file: every song's
// bars, whole notes and other events, which sngdump's picture and note
// listing, sng2mid and notecompare play, draw and list.
//
// Whatever the bytes, the time line holds together: bars follow each other
// without gaps, a note starts in the first bar it is stored in and never
// ends before its start, events come in time order, none before its bar,
// and the problems are at offsets inside the file, in file order.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "sngdump/song.h"
#include "sngdump/timeline.h"

#include "problems.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "timeline_fuzzer: %s\n", what);
    std::abort();
}

void check(const sngdump::Timeline& t, std::size_t size)
{
    std::uint64_t at = 0;
    for (const sngdump::Bar& b : t.bars) {
        if (b.start != at)
            fail("a bar that does not start where the one before ends");
        if (b.length == 0)
            fail("a bar without length");
        if (b.metertrack < 0 || b.metertrack > sngdump::songwidetrack)
            fail("a bar's meter from no track");
        at = b.start + b.length;
    }
    if (t.end() != at)
        fail("the end is not the last bar's end");
    for (const sngdump::Note& n : t.notes) {
        if (n.track < 0 || n.track >= sngdump::songwidetrack)
            fail("a note outside tracks 0 to 15");
        if (n.end < n.start)
            fail("a note that ends before its start");
        if (n.firstmeasure > n.lastmeasure || n.lastmeasure >= t.bars.size())
            fail("a note stored in no bar of the song");
        if (n.start < t.bars[n.firstmeasure].start)
            fail("a note that starts before its first bar");
        if (n.firstoffset >= size || (!n.held && n.endoffset >= size))
            fail("a note's event outside the file");
    }
    std::uint64_t previous = 0;
    for (const sngdump::TimedEvent& e : t.events) {
        if (e.track < 0 || e.track > sngdump::songwidetrack)
            fail("an event of no track");
        if (e.bar >= t.bars.size())
            fail("an event in no bar");
        if (e.time < previous)
            fail("events out of time order");
        const sngdump::Bar& b = t.bars[e.bar];
        if (e.time < b.start)
            fail("an event before its bar");
        if (e.event.offset + 4 > size)
            fail("an event past the end of the file");
        previous = e.time;
    }
    checkproblems(t.problems, size, fail);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const sngdump::Song song = sngdump::readsong(data, size);
    for (const sngdump::SongSlot& s : song.songs)
        check(sngdump::songtimeline(s), size);
    // The entry from the bytes: song 0's time line with the whole file's
    // problems, which are the decoded file's.
    const sngdump::Timeline whole = sngdump::readtimeline(data, size, 0);
    check(whole, size);
    if (whole.bars.size() != sngdump::songtimeline(song.songs[0]).bars.size())
        fail("the time line from the bytes differs from the decoded song's");
    if (whole.problems.size() != song.problems.size())
        fail("the time line from the bytes has other problems than the file");
    return 0;
}
