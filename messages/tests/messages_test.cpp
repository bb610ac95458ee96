/*
 * Runs short series of calls on a Messages object and compares everything written, byte for byte,
 * with the expected text. The first two tests read it from CapturedMessages, where progress lines
 * stay in the output; the last makes its own object over a temporary file, with `terminal` true,
 * and expects the erasing spaces as well.
 */
#include "messages/messages.h"

#include <gtest/gtest.h>

#include "platform/tempfile.h"
#include "testsupport/capturedmessages.h"

namespace {

TEST(Messages, ErrorsAndWarningsOncePerText)
{
    testsupport::CapturedMessages out;
    messages::Messages& m = out.messages;
    m.warning("odd");
    // Asked before the first error(), to show that a warning alone does not count as one.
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
    // The same calls with and without progress lines: a heading appears only when a line of its
    // part is printed.
    for (bool quiet : {false, true}) {
        testsupport::CapturedMessages out;
        messages::Messages& m = out.messages;
        m.setquiet(quiet);
        m.warning("odd");
        m.beginpart("song 0: a.mid");
        m.progress("load midi channel 16  \r");
        m.warning("odd"); // said before the part began: said again
        m.warning("odd");
        // This part has only a progress line, so when quiet its heading is still waiting when the
        // next part replaces it.
        m.beginpart("song 1: b.mid");
        m.progress("load midi channel 16  \r");
        m.beginpart("song 2: c.mid");
        m.error("broken");
        // An empty line gives no heading but still forgets the texts said, so "broken" is printed
        // a second time.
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

// On a terminal every progress line is erased before what follows it and
// at the end, so that nothing of it stays on the screen.
TEST(Messages, ProgressOnATerminalIsErased)
{
    // `run` is a plain function pointer, so the lambdas capture nothing and get the object as
    // their argument.
    struct Case {
        const char* what;
        void (*run)(messages::Messages&);
        std::string text;
    } cases[] = {
        {"a progress line alone", [](messages::Messages& m) { m.progress("load midi channel 16  \r"); },
         "load midi channel 16  \r" "                      \r"},
        {"a shorter line after a longer one",
         [](messages::Messages& m) {
             m.progress("load midi channel 16  \r");
             // The erasing uses the width of the line on the screen: 22 spaces before this line is
             // written, then 16 for this one at the end.
             m.progress("write track 9   \r");
         },
         "load midi channel 16  \r" "                      \r" "write track 9   \r" "                \r"},
        {"an error after a progress line",
         [](messages::Messages& m) {
             m.progress("load midi channel 16  \r");
             m.error("bad");
             m.warning("odd");
         },
         "load midi channel 16  \r" "                      \r" "error: bad\n" "warning: odd\n"},
        {"endprogress erases once",
         [](messages::Messages& m) {
             m.progress("write track 16   \r");
             m.endprogress();
             // The first call set the width back to 0, so this one writes nothing.
             m.endprogress();
         },
         "write track 16   \r" "                 \r"},
        {"quiet", [](messages::Messages& m) {
             m.setquiet(true);
             // Not printed, so no width is kept and the warning comes without spaces before it.
             m.progress("write track 16   \r");
             m.warning("odd");
         },
         "warning: odd\n"},
    };
    for (const Case& c : cases) {
        platform::FilePtr file = platform::opentempfile();
        ASSERT_TRUE(file);
        {
            // The inner block ends the object before the file is read: its destructor writes the
            // last erasure, which the first two rows expect. The file is opened outside the block
            // because it must outlive the object.
            messages::Messages m(file.get(), true);
            c.run(m);
        }
        EXPECT_EQ(testsupport::filetext(file.get()), c.text) << c.what;
    }
}

} // namespace
