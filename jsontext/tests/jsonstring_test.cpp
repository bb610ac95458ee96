// JSON strings: characters kept, escapes where JSON needs them, bytes of no
// character kept as Latin-1 escapes.
#include "jsontext/jsonstring.h"

#include <gtest/gtest.h>

#include "testsupport/json.h"

#include <string>

TEST(JsonString, Cases)
{
    // `text` is a std::string because the controls row holds a NUL, which it adds as a char:
    // inside a literal it would end the text there.
    struct Case {
        const char* what;
        std::string text;
        std::string json;
    } cases[] = {
        {"empty", "", "\"\""},
        {"plain ASCII", "ODE 1", "\"ODE 1\""},
        {"quote and backslash", "a\"b\\c", "\"a\\\"b\\\\c\""},
        {"controls", std::string("a\nb\tc\x1F") + '\0' + "\x7F", "\"a\\u000Ab\\u0009c\\u001F\\u0000\\u007F\""},
        {"UTF-8 name kept", u8"Für Elise.sng", u8"\"Für Elise.sng\""},
        {"CJK and outside the BMP", u8"夜曲 🎹", u8"\"夜曲 🎹\""},
        {"C1 control in UTF-8", "\xC2\x85", "\"\\u0085\""},
        {"a Latin-1 byte", "CAF\xE9", "\"CAF\\u00E9\""},
        {"UTF-8 bytes read one by one before", "F\xC3\xBCr", u8"\"Für\""},
        {"cut-off sequence", "a\xE5\xA4", "\"a\\u00E5\\u00A4\""},
        {"lone continuation byte", "\x80x", "\"\\u0080x\""},
        {"overlong slash", "\xC0\xAF", "\"\\u00C0\\u00AF\""},
        {"overlong three bytes", "\xE0\x80\xAF", "\"\\u00E0\\u0080\\u00AF\""},
        {"surrogate", "\xED\xA0\x80", "\"\\u00ED\\u00A0\\u0080\""},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\"\\u00F4\\u0090\\u0080\\u0080\""},
        {"largest character", "\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},
        {"invalid lead then valid", "\xFF\xC3\xA9", "\"\\u00FF\xC3\xA9\""},
    };
    // The malformed rows fail at different checks in utf8char(). \xC0 is refused as a lead byte;
    // \xE0\x80\xAF decodes to 0x2F, below the 0x800 that three bytes must reach; \xED\xA0\x80
    // gives the surrogate 0xD800. A refusal uses up one byte only, so in the cut-off row \xE5 is
    // escaped and \xA4 is then tried, and refused, on its own.
    for (const Case& c : cases)
        EXPECT_EQ(jsontext::quoted(c.text), c.json) << c.what;
}

// What the strict parser of the tests reads back is the text written.
TEST(JsonString, ParsedBackStrictly)
{
    for (std::string text : {std::string(u8"Für Elise"), std::string(u8"夜曲 🎹 \"x\"\\"), std::string("a\n\x01\x7F")}) {
        testsupport::Json j;
        ASSERT_TRUE(testsupport::JsonParser(jsontext::quoted(text)).parse(j)) << text;
        EXPECT_EQ(j.s, text);
    }
    // Bytes of no character come back as their Latin-1 characters.
    testsupport::Json j;
    ASSERT_TRUE(testsupport::JsonParser(jsontext::quoted("CAF\xE9")).parse(j));
    EXPECT_EQ(j.s, u8"CAFé");
}

// The tests' parser refuses what is not JSON.
TEST(JsonString, TheTestsParserIsStrict)
{
    // `valid` is what parse() must return. The surrogate pair is a form quoted() never writes,
    // since it keeps characters past U+FFFF as their bytes: D83C and DFB9 together are U+1F3B9.
    struct Case {
        const char* what;
        std::string text;
        bool valid;
    } cases[] = {
        {"object", "{\"a\": [1, -2.5e3, true, false, null, \"x\"]}", true},
        {"surrogate pair", "\"\\uD83C\\uDFB9\"", true},
        {"raw UTF-8", u8"\"夜曲\"", true},
        {"trailing comma", "[1,]", false},
        {"leading zero", "01", false},
        {"plus sign", "+1", false},
        {"bare fraction", "1.", false},
        {"raw control", "\"a\nb\"", false},
        {"invalid UTF-8", "\"\xE9\"", false},
        {"lone surrogate", "\"\\uD83C\"", false},
        {"unknown escape", "\"\\x41\"", false},
        {"duplicate field", "{\"a\": 1, \"a\": 2}", false},
        {"trailing bytes", "{} {}", false},
        {"single quotes", "'a'", false},
    };
    for (const Case& c : cases) {
        // A fresh value for each row, so that nothing from an earlier parse can affect the result.
        testsupport::Json j;
        EXPECT_EQ(testsupport::JsonParser(c.text).parse(j), c.valid) << c.what;
    }
}

// Text shown to a person: the same escapes for control characters and
// bytes of no character, quotes and backslashes (Windows paths) as they are.
TEST(JsonString, PrintableText)
{
    // The C1 row's literal is split after \x9B because a hex escape takes in every hex digit that
    // follows, and the 2 of "2J" is one.
    struct Case {
        const char* what;
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain", "song.mid", "song.mid"},
        {"escape sequence", "\x1B[31mred\x1B]0;title\a.mid", "\\u001B[31mred\\u001B]0;title\\u0007.mid"},
        {"line breaks", "a\r\nb", "a\\u000D\\u000Ab"},
        {"C1 control, 8-bit CSI", "\xC2\x9B" "2J \x9B", "\\u009B2J \\u009B"},
        {"quotes and backslashes kept", "C:\\songs\\\"x\".mid", "C:\\songs\\\"x\".mid"},
        {"UTF-8 kept", u8"夜曲 Für.mid", u8"夜曲 Für.mid"},
        {"a Latin-1 byte", "CAF\xE9", "CAF\\u00E9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jsontext::printable(c.text), c.shown) << c.what;
}
