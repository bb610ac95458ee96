/*
 * Checks the exact bytes that sngconv::Messages writes for errors, warnings and progress lines.
 * One test captures the output through a helper and looks at repeated texts and the error flag.
 * The other passes true as the second constructor argument, which turns on terminal behaviour, and
 * runs a table of small scripts against a temporary file that is read back afterwards.
 */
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
    // Dropped, as is the second "broken" below: the expected text holds one line for the pair.
    // Progress lines are exempt and appear twice.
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

// On a terminal every progress line is erased before what follows it and
// at the end, so that nothing of it stays on the screen.
TEST(Messages, ProgressOnATerminalIsErased)
{
    struct Case {
        const char* what;
        void (*run)(sngconv::Messages&);
        std::string text;
    } cases[] = {
        {"a progress line alone", [](sngconv::Messages& m) { m.progress("load midi channel 16  \r"); },
         "load midi channel 16  \r" "                      \r"},
        {"a shorter line after a longer one",
         [](sngconv::Messages& m) {
             // This line has 22 characters before its carriage return and the next has 16, so
             // without the 22 blanks between them six old characters would stay visible.
             m.progress("load midi channel 16  \r");
             m.progress("write track 9   \r");
         },
         "load midi channel 16  \r" "                      \r" "write track 9   \r" "                \r"},
        {"an error after a progress line",
         [](sngconv::Messages& m) {
             m.progress("load midi channel 16  \r");
             m.error("bad");
             m.warning("odd");
         },
         "load midi channel 16  \r" "                      \r" "error: bad\n" "warning: odd\n"},
        {"endprogress erases once",
         [](sngconv::Messages& m) {
             m.progress("write track 16   \r");
             m.endprogress();
             // Writes nothing, and neither does the destructor after it, because no progress line
             // is pending any more.
             m.endprogress();
         },
         "write track 16   \r" "                 \r"},
        {"quiet", [](sngconv::Messages& m) {
             m.setquiet(true);
             m.progress("write track 16   \r");
             m.warning("odd");
         },
         "warning: odd\n"},
    };
    for (const Case& c : cases) {
        platform::FilePtr file = platform::opentempfile();
        ASSERT_TRUE(file);
        {
            // The inner scope ends the object before the file is read. The first case never calls
            // endprogress, so its blanks come from the destructor.
            sngconv::Messages m(file.get(), true);
            c.run(m);
        }
        sngtest::Bytes b = sngtest::readall(file.get());
        EXPECT_EQ(std::string(b.begin(), b.end()), c.text) << c.what;
    }
}

} // namespace
