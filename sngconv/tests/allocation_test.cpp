// What a conversion allocates for tiny files whose counts, lengths and times
// promise much more than they hold: nothing is sized by a promise. The
// program counts every allocation through its own operator new, so it is a
// test program of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "conversionhelpers.h"

namespace {

std::size_t inuse = 0;    // bytes allocated and not yet freed
std::size_t peak = 0;     // the most at once since the counts were reset
std::size_t largest = 0;  // the largest single request since then

} // namespace

// Each block carries its size in front.
void* operator new(std::size_t n)
{
    auto* p = static_cast<std::size_t*>(std::malloc(n + sizeof(std::max_align_t)));
    if (!p)
        throw std::bad_alloc();
    *p = n;
    inuse += n;
    peak = std::max(peak, inuse);
    largest = std::max(largest, n);
    return reinterpret_cast<char*>(p) + sizeof(std::max_align_t);
}
void* operator new[](std::size_t n) { return operator new(n); }
// The forms that return null go the same way, so that every block is
// counted and released by the delete below (AddressSanitizer's own
// nothrow forms would hand out blocks that it does not know).
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return operator new(n);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept
{
    if (!p)
        return;
    // Through an integer: the block begins before the pointer handed out.
    auto* block = reinterpret_cast<std::size_t*>(reinterpret_cast<std::uintptr_t>(p) - sizeof(std::max_align_t));
    inuse -= *block;
    std::free(block);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }

namespace {

using namespace convtest;

struct Use {
    std::size_t peak, largest;
};

Use conversionuse(const Bytes& midi)
{
    testsupport::TempDir dir;
    const std::string in = dir.write("in.mid", midi);
    const std::string out = dir.file("out.sng");
    sngtest::CapturedMessages captured;
    const std::size_t before = inuse;
    peak = inuse;
    largest = 0;
    sngconv::convert(in.c_str(), out.c_str(), captured.messages);
    return {peak - before, largest};
}

TEST(Allocation, PromisesAreNotAllocated)
{
    const Track conductor = Track().tempo(0, 500000).end();
    const Track note = Track().noteon(0, 0, 60, 100).noteoff(96, 0, 60).end();
    Bytes longheader = Smf(1, 96).track(note).bytes();
    longheader[4] = longheader[5] = longheader[6] = longheader[7] = 0xFF;
    struct Case {
        const char* what;
        Bytes midi;
    } cases[] = {
        {"a plain file, for comparison", Smf(1, 96).track(conductor).track(note).bytes()},
        {"32767 tracks announced", Smf(1, 96).ntracks(32767).track(conductor).track(note).bytes()},
        {"chunk length 0xFFFFFFFF", Smf(1, 96).track(conductor).chunk("MTrk", note.bytes(), 0xFFFFFFFF).bytes()},
        {"header length 0xFFFFFFFF", longheader},
        {"text length 0x0FFFFFFF", Smf(1, 96).track(Track().raw({0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F}).end()).bytes()},
        {"sysex length 0x0FFFFFFF", Smf(1, 96).track(Track().raw({0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0xF7}).end()).bytes()},
        {"a note-off 2^24 - 1 units after its note-on",
         Smf(1, 96).track(Track().tempo(0, 1).noteon(0, 0, 60, 100).noteoff(0xFFFFFF, 0, 60).end()).bytes()},
        {"a note over 32000 measures",
         Smf(1, 96).track(Track().tempo(0, 1).noteon(0, 0, 60, 100).noteoff(32000 * 384, 0, 60).end()).bytes()},
    };
    // The largest things made are the per-track state of 32767 announced
    // tracks (15 bytes each) and a track's list of measures, which a note
    // over 32000 of them makes 1.25 MiB long (a track has 32767 measures at
    // most). A promise of 256 MiB or 4 GiB would show far above the bounds.
    constexpr std::size_t largestbound = 2 << 20;
    constexpr std::size_t peakbound = 8 << 20;
    for (const Case& c : cases) {
        const Use use = conversionuse(c.midi);
        EXPECT_LE(use.largest, largestbound) << c.what;
        EXPECT_LE(use.peak, peakbound) << c.what;
    }
}

} // namespace
