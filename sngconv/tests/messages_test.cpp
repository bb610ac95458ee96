#include "sngconv/messages.h"

#include <gtest/gtest.h>

#include "testhelpers.h"

namespace {

TEST(Messages, ErrorsAndWarningsOncePerText)
{
    sngtest::CapturedMessages out;
    sngconv::Messages& m = out.messages;
    m.warning("odd");
    EXPECT_FALSE(m.haderror());
    m.progress("load midi channel 16  \r");
    m.error("broken");
    m.warning("odd");
    m.error("broken");
    m.progress("load midi channel 16  \r");
    m.error("other");
    m.warning("broken"); // a warning is not the error of the same text
    EXPECT_TRUE(m.haderror());
    EXPECT_EQ(out.text(), "warning: odd\n"
                          "load midi channel 16  \r"
                          "error: broken\n"
                          "load midi channel 16  \r"
                          "error: other\n"
                          "warning: broken\n");
}

} // namespace
