// The header and the empty song's record against their transcription.
#include "sngformat/layout.h"
#include "sngformat/record.h"

#include <gtest/gtest.h>

#include "transcribed.h"

namespace {

using sngtest::Bytes;

TEST(SongFormat, Header)
{
    const auto& header = sngformat::songheader();
    EXPECT_EQ(Bytes(header.begin(), header.end()), sngtest::expectedheader());
}

TEST(SongFormat, RecordTemplate)
{
    Bytes expected = sngtest::expectedtemplate();
    // Stops the test here on a wrong size, since the loop below takes its bound from the expected
    // bytes and indexes the actual record with it.
    ASSERT_EQ(expected.size(), 296u);
    const auto& actual = sngformat::recordtemplate();
    // Compared byte by byte so that a failure names the offset.
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(actual[i], expected[i]) << "record offset 0x" << std::hex << i;
}

} // namespace
