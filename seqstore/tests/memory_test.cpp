// Allocation failures inside the collector: outofmemory() and a stop, never
// an exception. This test program replaces the global operator new so that a
// chosen allocation fails.
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "recorder.h"
#include "seqstore/recordpool.h"

namespace {
// Allocations to let through before one fails; negative: never fail.
int allocationsleft = -1;
} // namespace

// With allocationsleft at 1, the first call passes and brings it to 0, and the second throws.
void* operator new(std::size_t size)
{
    if (allocationsleft == 0) {
        // Disarmed before the throw, so just one allocation fails and the handling of that
        // failure, including the log entry, can allocate again.
        allocationsleft = -1;
        throw std::bad_alloc();
    }
    if (allocationsleft > 0)
        --allocationsleft;
    // Even a request for 0 bytes must return a non-null pointer, which malloc(0) does not promise.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// Memory from the replaced operator new comes from malloc, so both the plain and the sized delete
// must hand it to free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace seqtest;
using testsupport::Smf;
using testsupport::Track;
using Log = std::vector<std::string>;

namespace {

// Lets `skip` allocations through at the chosen callback, then fails one.
class Failing : public Recorder {
public:
    Failing(const char* name, char at, int skip, const char* filter) : Recorder(name, filter), at_(at), skip_(skip) {}
    // Armed before the base call, so the count starts with the first allocation the collector
    // makes for this callback.
    void noteon(int c, int k, int v) override { arm('N'); EventCollector::noteon(c, k, v); }
    void text(int t, int l, const char* n, const unsigned char* d) override { arm('t'); EventCollector::text(t, l, n, d); }
    void header(int f, int n, int u) override { arm('H'); EventCollector::header(f, n, u); }
    int takeevent(MidiEvent* e) override
    {
        // Logged before arming: the text record still appears in the log, and the failure then
        // hits the string below.
        Recorder::takeevent(e);
        if (as<TextEvent>(e))
            arm('>');
        // 100 characters are too many for a string's internal buffer, so this goes to operator
        // new.
        std::string copy(100, 'x'); // a receiver that allocates
        return 1;
    }

private:
    void arm(char where)
    {
        if (where == at_)
            allocationsleft = skip_;
    }
    char at_;
    int skip_;
};

Log run(char at, int skip, const char* filter, const testsupport::Bytes& midi)
{
    testsupport::TempDir dir;
    const std::string name = dir.write("m.mid", midi);
    // Without chunks in the pool, the first record of the run needs one.
    EXPECT_TRUE(RecordPool::local().trim());
    Failing f(name.c_str(), at, skip, filter);
    const int ok = f.read();
    // A count the reading did not use up would otherwise make the push_back below fail.
    allocationsleft = -1;
    f.log.push_back(ok ? "read ok" : "read failed");
    return f.log;
}

} // namespace

TEST(CollectorMemory, AFailedAllocationStopsTheReading)
{
    const auto midi = Smf(0, 96)
                          .track(Track().trackname(0, "a name longer than a short string").noteon(0, 0, 60, 1)
                                     .noteoff(10, 0, 60).noteon(0, 0, 62, 1).noteoff(10, 0, 62).end())
                          .bytes();
    // The same callback reaches different allocations. With the filter "N" the note is the first
    // record and needs a pool chunk; without a filter, earlier records have already brought one,
    // so skip 0 fails the index's table and skip 1 the bucket's own storage.
    struct Case {
        const char* what;
        char at;
        int skip;
        const char* filter;
        Log expected;
    } cases[] = {
        {"the note record (notes only: it needs the pool's first chunk)", 'N', 0, "N", {"outofmemory", "read failed"}},
        {"the open-note index, made for the first note", 'N', 0, nullptr, {"outofmemory", "read failed"}},
        {"the open-note index's entry for the key", 'N', 1, nullptr, {"outofmemory", "read failed"}},
        {"the copy of a text", 't', 1, nullptr, {"outofmemory", "read failed"}},
        {"the header record (the pool's first chunk) is passed over quietly", 'H', 0, nullptr,
         {"begin", "t 3 'a name longer than a short string' t1 0 @10", "N c1 k60 v1 t1 0-10 @10",
          "N c1 k62 v1 t1 10-20 @20", "end", "read ok"}},
        {"inside the receiver", '>', 0, nullptr,
         {"begin", "H 96/0/1 @10", "t 3 'a name longer than a short string' t1 0 @10", "outofmemory", "read failed"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(run(c.at, c.skip, c.filter, midi), c.expected) << c.what;
}
