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

TEST(Messages, EachPartNamedBeforeItsFirstLineAndCheckedOnItsOwn)
{
    for (bool quiet : {false, true}) {
        sngtest::CapturedMessages out;
        sngconv::Messages& m = out.messages;
        m.setquiet(quiet);
        m.warning("odd");
        m.beginpart("song 0: a.mid");
        m.progress("load midi channel 16  \r");
        m.warning("odd"); // said before the part began: said again
        m.warning("odd");
        m.beginpart("song 1: b.mid");
        m.progress("load midi channel 16  \r");
        m.beginpart("song 2: c.mid");
        m.error("broken");
        m.beginpart("");
        m.error("broken");
        const std::string progress = quiet ? "" : "load midi channel 16  \r";
        const std::string part1 = quiet ? "" : "song 1: b.mid\n" + progress;
        EXPECT_EQ(out.text(), "warning: odd\n"
                              "song 0: a.mid\n" + progress + "warning: odd\n" + part1 +
                                  "song 2: c.mid\n"
                                  "error: broken\n"
                                  "error: broken\n")
            << quiet;
    }
}

} // namespace
