// Inputs the fuzzers (fuzz/) found faults with, each with the promise it
// broke, read as the fuzzer reads them.
#include <gtest/gtest.h>

#include <string>

#include "recorder.h"

namespace {

using namespace smftest;

// The progress percentages of a single-track reading.
std::vector<int> percentages(const Bytes& file, int mode)
{
    testsupport::TempDir dir;
    SingleRecorder r(dir.write("f.mid", file).c_str(), nullptr, mode);
    r.only = {"progress"};
    r.read();
    std::vector<int> out;
    for (const Entry& e : r.log)
        if (e.call.rfind("progress(", 0) == 0)
            out.push_back(std::stoi(e.call.substr(9)));
    return out;
}

TEST(FuzzFindings, ProgressStaysWithinTheFile)
{
    // A key signature whose two data bytes are cut by the end of the file,
    // in a chunk that announces more: the declared length moved the read
    // position past the end, and the next step reported progress(104).
    const Bytes file = Smf(1, 96).chunk("MTrk", Track().timesig(0, 4, 2).raw({0x00, 0xFF, 0x59, 0x02}).bytes(), 50).bytes();
    for (int mode : {smfkit::modewindow, smfkit::modewhole}) {
        for (int p : percentages(file, mode)) {
            EXPECT_GE(p, 0) << mode;
            EXPECT_LE(p, 100) << mode;
        }
    }
}

} // namespace
