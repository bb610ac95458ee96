// Damaged input: extreme lengths and values, and many pseudo-random
// mutations of good files. Every reading must end, report through its
// callbacks, and stay inside the file (the sanitizer build checks the last).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "recorder.h"

namespace {

using namespace smftest;
using Calls = std::vector<std::string>;

// Reads a file all four ways: single and merged, window and whole file.
// Returns the results; the recorders touch every data byte they are given.
std::vector<int> readallways(const testsupport::TempDir& dir, const Bytes& bytes, std::size_t* callbacks = nullptr)
{
    std::string path = dir.write("d.mid", bytes);
    // The results come in the order single, merged for the window, then single, merged for the
    // whole file.
    std::vector<int> results;
    std::size_t count = 0;
    for (int mode : {smfkit::modewindow, smfkit::modewhole}) {
        {
            SingleRecorder r(path.c_str(), nullptr, mode);
            results.push_back(r.read());
            count += r.log.size();
        }
        {
            // The merged reader reads the header while it is being constructed, so anything it
            // prints then is captured and dropped. read() runs after the capture has ended.
            testing::internal::CaptureStderr();
            MergeRecorder m(path.c_str(), nullptr, mode);
            testing::internal::GetCapturedStderr();
            results.push_back(m.read());
            count += m.log.size();
        }
    }
    if (callbacks)
        *callbacks = count;
    return results;
}

// The results of the readings are not checked, since damaged files may succeed or fail. What
// counts is that each reading ends and that the number of callbacks stays in proportion to the
// file size.
TEST(Damage, ExtremeLengthsAndValues)
{
    Track good = Track().tempo(0, 500000).noteon(0, 0, 60, 100).noteoff(96, 0, 60).end();
    Bytes data = good.bytes();
    // The third argument of chunk() is the length the chunk declares, whatever data it holds.
    // 0x7FFFFFFF is the largest signed 32-bit value, and the next two would be negative as signed
    // numbers. FF FF FF 7F is the largest four-byte variable length, 0x0FFFFFFF, while 80 80 01 is
    // just 1 in three bytes.
    struct Case {
        const char* what;
        Bytes file;
    } cases[] = {
        {"chunk length 0x7FFFFFFF", Smf(1, 96).ntracks(2).chunk("MTrk", data, 0x7FFFFFFF).track(good).bytes()},
        {"chunk length 0x80000000", Smf(1, 96).ntracks(2).chunk("MTrk", data, 0x80000000).track(good).bytes()},
        {"chunk length 0xFFFFFFFF", Smf(1, 96).ntracks(2).chunk("MTrk", data, 0xFFFFFFFF).track(good).bytes()},
        {"alien chunk length 0xFFFFFFFF", Smf(1, 96).ntracks(1).chunk("JUNK", data, 0xFFFFFFFF).track(good).bytes()},
        {"meta length 0x0FFFFFFF", onetrack(Track().raw({0x00, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F}).end())},
        {"text length 0x0FFFFFFF", onetrack(Track().raw({0x00, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0x7F}).end())},
        {"sysex with a four-byte length", onetrack(Track().raw({0x00, 0xF0, 0xFF, 0xFF, 0xFF, 0x7F, 0xF7}).end())},
        {"sysex with a three-byte length pointing at F7",
         onetrack(Track().raw({0x00, 0xF0, 0x80, 0x80, 0x01, 0xF7}).end())},
        {"escape with length 0", onetrack(Track().raw({0x00, 0xF7, 0x00}).end())},
        {"delta of five continuation bytes", onetrack(Track().raw({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x90, 0x3C, 0x40}).end())},
        {"32767 tracks announced, two present", Smf(1, 96).ntracks(32767).track(good).track(good).bytes()},
        {"division 0", Smf(1, 0).track(good).track(good).bytes()},
        {"SMPTE division", Smf(1, 0xE728).track(Track().tempo(0, 0xFFFFFF).noteon(0xFFFFFF, 0, 60, 1).end()).bytes()},
        {"tempo 0", onetrack(Track().tempo(0, 0).noteon(1000, 0, 60, 1).end())},
        {"a tempo cut by the end of the file", onetrack(Track().raw({0x00, 0xFF, 0x51, 0x00}))},
        {"pitch bend range cut", onetrack(Track().control(0, 0, 101, 0).raw({0x00, 0xB0}))},
        {"only the header", Smf(1, 96).bytes()},
        {"header cut", Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}},
        {"empty file", Bytes{}},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        std::size_t callbacks = 0;
        readallways(dir, c.file, &callbacks);
        // The count is the sum of all four readings. The file announcing 32767 tracks has 68
        // bytes, so its limit is 880, and one callback for each announced track would break it.
        // The 200 leaves room for tiny and empty files.
        EXPECT_LT(callbacks, 10 * c.file.size() + 200) << c.what;
    }
    // Header length 0xFFFFFFFF: the header chunk covers the file; no track.
    Bytes longheader = Smf(1, 96).track(good).bytes();
    // Bytes 4 to 7 are the header's length field, right after the letters MThd.
    longheader[4] = longheader[5] = longheader[6] = longheader[7] = 0xFF;
    EXPECT_EQ(readcalls(longheader), (Calls{"error: missing midi track MTrk", "read=0"}));
}

// Good files with everything the parser knows, to be damaged.
std::vector<Bytes> seeds()
{
    Track conductor = Track().trackname(0, "conductor").tempo(0, 500000).timesig(0, 3, 2).keysig(0, -3, 1)
                          .meta(0, 0x54, {0x60, 1, 2, 3, 4}).tempo(384, 400000).timesig(0, 4, 2).end(384);
    Track piano = Track().program(0, 0, 1).control(0, 0, 7, 100).control(0, 0, 101, 0).control(0, 0, 100, 0)
                      .control(0, 0, 6, 2).sysex(0, {0x7E, 0x7F, 0x09, 0x01, 0xF7});
    // The note is ended by running status with velocity 0. The pitch bend then changes the status,
    // so the next round needs a full note-on again. The bend reaches 8192 + 39 * 50 = 10142,
    // within its 14 bits.
    for (int i = 0; i < 40; ++i)
        piano.noteon(12, 0, 60 + i % 12, 90).running(12, {60 + i % 12, 0}).pitchbend(0, 0, 8192 + i * 50);
    // F0 is followed directly by 0x41, which is 65 if taken as a length, though only nine bytes
    // follow up to and including F7.
    piano.event(0, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}).end();
    Track drums = Track().meta(0, 0x20, {9}).meta(0, 0x21, {0});
    for (int i = 0; i < 30; ++i)
        drums.noteon(24, 9, 36, 127).noteoff(0, 9, 36).polyaftertouch(0, 9, 36, 5).aftertouch(3, 9, 7);
    drums.event(0, {0xF8}).event(0, {0xF2, 1, 2}).end();
    // 1500 bytes with the F7, so the length needs two bytes, 0x8B 0x5C.
    Bytes big(1499, 0x10);
    big.push_back(0xF7);
    Track bigsysex = Track().sysex(0, big).end();
    return {
        Smf(1, 96).track(conductor).track(piano).track(drums).bytes(),
        Smf(0, 480).track(piano).bytes(),
        Smf(1, 192).prefix(Bytes(50, 0)).track(conductor).chunk("XFIH", {1, 2, 3}).track(bigsysex).track(drums).bytes(),
    };
}

TEST(Damage, MutatedFilesAreReadSafely)
{
    // The fixed seed makes each run damage the files in the same way. Adding or removing a call of
    // random() changes all the files that follow.
    std::mt19937 random(20240611);
    testsupport::TempDir dir;
    const std::vector<Bytes> good = seeds();
    // Counts on across the seeds, 450 files in all: round 200 in a failure message is the second
    // seed with its own round 50.
    int rounds = 0;
    for (const Bytes& seed : good) {
        for (int round = 0; round < 150; ++round, ++rounds) {
            Bytes b = seed;
            const int edits = 1 + static_cast<int>(random() % 6);
            // Truncating at 0 or erasing the last byte can leave nothing, and random() % b.size()
            // would then divide by zero.
            for (int e = 0; e < edits && !b.empty(); ++e) {
                std::size_t at = random() % b.size();
                switch (random() % 6) {
                case 0: b[at] = static_cast<std::uint8_t>(random()); break;      // any byte
                case 1: b[at] ^= static_cast<std::uint8_t>(1u << (random() % 8)); break;
                case 2: b.resize(at); break;                                    // truncate
                case 3: b.insert(b.begin() + static_cast<long>(at), static_cast<std::uint8_t>(random())); break;
                case 4: b.erase(b.begin() + static_cast<long>(at)); break;
                default: {                                                      // a status-like byte
                    // 0xFF stands here twice and is drawn two times in ten. sizeof gives the
                    // number of entries because each is one byte.
                    const std::uint8_t special[] = {0x80, 0xF0, 0xF7, 0xFF, 0x7F, 0x00, 0x2F, 0x51, 0x58, 0xFF};
                    b[at] = special[random() % sizeof special];
                }
                }
            }
            std::size_t callbacks = 0;
            readallways(dir, b, &callbacks);
            ASSERT_LT(callbacks, 20 * b.size() + 200) << "round " << rounds;
        }
    }
}

} // namespace
