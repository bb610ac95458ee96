// The song file reader and checker on the fuzzer's bytes, and the text,
// JSON and picture output of what it decoded.
//
// Reading never fails: whatever the bytes, it must end with what it could
// decode and the faults it found, each at an offset inside the file, in
// file order.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "sngdump/output.h"
#include "sngdump/song.h"

#include "problems.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "sngread_fuzzer: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const sngdump::Song song = sngdump::readsong(data, size);
    if (song.size != size)
        fail("size differs from the bytes read");
    checkproblems(song.problems, size, fail);
    for (const sngdump::SongSlot& s : song.songs)
        for (const sngdump::Track& t : s.tracks)
            for (const sngdump::Measure& m : t.measures) {
                if (m.offset >= size)
                    fail("measure offset past the end of the file");
                for (const sngdump::Event& e : m.events)
                    if (e.offset + 4 > size)
                        fail("event past the end of the file");
            }
    std::ostringstream text, json;
    sngdump::printtext(text, song, "fuzz.sng");
    sngdump::printjson(json, song, "fuzz.sng");
    if (text.str().empty() || json.str().empty())
        fail("no output");
    for (int s = 0; s < sngdump::songcount; ++s) {
        if (!song.shown(s))
            continue;
        std::ostringstream svg;
        sngdump::printsvg(svg, song, s, "fuzz.sng");
        if (svg.str().find("</svg>\n") == std::string::npos)
            fail("an unfinished picture");
    }
    return 0;
}
