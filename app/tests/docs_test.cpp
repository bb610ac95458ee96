// What the README and the manual page promise: the sample listing is what
// sngdump prints for the shipped example, and the messages are one list, the
// same in both.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/process.h"
#include "testsupport/tempdir.h"

namespace {

using Lines = std::vector<std::string>;

std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Lines lines(const std::string& text)
{
    Lines out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The README's indented block that begins with `first`, without its
// indentation.
Lines readmeblock(const Lines& readme, const std::string& first)
{
    Lines block;
    auto at = std::find(readme.begin(), readme.end(), "    " + first);
    for (; at != readme.end() && at->rfind("    ", 0) == 0; ++at)
        block.push_back(at->substr(4));
    return block;
}

// Whether `sample` is `full` with runs of lines left out where it says
// "...": the pieces between them appear in order, each as consecutive lines,
// the first at the start and the last at the end.
bool isexcerpt(const Lines& sample, const Lines& full)
{
    std::vector<Lines> pieces{{}};
    for (const std::string& line : sample) {
        if (line == "...")
            pieces.emplace_back();
        else
            pieces.back().push_back(line);
    }
    if (pieces.front().size() > full.size() || !std::equal(pieces.front().begin(), pieces.front().end(), full.begin()))
        return false;
    auto from = full.begin() + static_cast<std::ptrdiff_t>(pieces.front().size());
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const Lines& piece = pieces[i];
        from = std::search(from, full.end(), piece.begin(), piece.end());
        if (from == full.end() && !piece.empty())
            return false;
        from += static_cast<std::ptrdiff_t>(piece.size());
    }
    return pieces.back().empty() || from == full.end();
}

TEST(Docs, TheReadmesListingIsThatOfTheExample)
{
    testsupport::TempDir dir;
    dir.write("example.mid", testsupport::TempDir::read(TUNEPACK_EXAMPLE));
    testsupport::Ran converted = testsupport::run({TUNEPACK_EXE, {"-q", "example.mid", "example.sng"}, dir.path().u8string()});
    ASSERT_EQ(converted.status, 0) << converted.err;
    testsupport::Ran listed = testsupport::run({SNGDUMP_EXE, {"example.sng"}, dir.path().u8string()});
    ASSERT_EQ(listed.status, 0) << listed.err;

    const Lines sample = readmeblock(lines(slurp(TUNEPACK_README)), "song file example.sng: 4406 bytes");
    ASSERT_GT(sample.size(), 20u) << "the README shows the example's listing";
    EXPECT_TRUE(isexcerpt(sample, lines(listed.out))) << listed.out;
}

// The README's report of the example, in both forms, is what tunepack
// prints for it.
TEST(Docs, TheReadmesReportIsThatOfTheExample)
{
    testsupport::TempDir dir;
    std::filesystem::create_directory(dir.path() / "examples");
    dir.write("examples/example.mid", testsupport::TempDir::read(TUNEPACK_EXAMPLE));
    const Lines readme = lines(slurp(TUNEPACK_README));
    for (const char* form : {"--report", "--report=json"}) {
        testsupport::Ran r =
            testsupport::run({TUNEPACK_EXE, {"-q", form, "examples/example.mid", "example.sng"}, dir.path().u8string()});
        ASSERT_EQ(r.status, 0) << form << r.err;
        const Lines shown = lines(r.out);
        ASSERT_FALSE(shown.empty()) << form;
        EXPECT_EQ(readmeblock(readme, shown[0]), shown) << form << "\n" << r.out;
    }
}

// tunepack's messages in the README's tables: the first cell of each row
// of the section "Messages and exit status" that begins with one,
// backquotes removed.
std::set<std::string> readmemessages(const std::string& readme)
{
    std::set<std::string> messages;
    bool section = false;
    for (const std::string& line : lines(readme)) {
        if (line.rfind("## ", 0) == 0)
            section = line == "## Messages and exit status";
        if (!section || (line.rfind("| `error: ", 0) != 0 && line.rfind("| `warning: ", 0) != 0 &&
                         line.rfind("| `note: ", 0) != 0))
            continue;
        std::string cell = line.substr(2, line.find(" |", 2) - 2);
        cell.erase(std::remove(cell.begin(), cell.end(), '`'), cell.end());
        messages.insert(cell);
    }
    return messages;
}

// A line of the manual page as it reads: a font macro's arguments joined
// (those of .B and .I with spaces, those of .BI, .BR and the like without),
// font changes gone, escaped characters as they print.
std::string plain(const std::string& line)
{
    std::string text = line;
    if (!text.empty() && text[0] == '.') {
        const std::string macro = text.substr(1, text.find(' ') - 1);
        const bool spaced = macro == "B" || macro == "I";
        std::string joined;
        bool quoted = false;
        for (std::size_t i = macro.size() + 1; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '"')
                quoted = !quoted;
            else if (c != ' ' || quoted)
                joined += c;
            else if (spaced && !joined.empty() && joined.back() != ' ')
                joined += ' ';
        }
        text = joined;
    }
    for (const auto& [escape, shown] : {std::pair<std::string, std::string>{"\\fR", ""}, {"\\fP", ""}, {"\\fB", ""},
                                        {"\\fI", ""}, {"\\-", "-"}, {"\\(dq", "\""}, {"\\(mi", "-"}}) {
        for (std::size_t at; (at = text.find(escape)) != std::string::npos;)
            text.replace(at, escape.size(), shown);
    }
    return text;
}

// The messages of the manual page: the tag of each item (the line after
// .TP) in DIAGNOSTICS.
std::set<std::string> manmessages(const std::string& page)
{
    std::set<std::string> messages;
    const Lines all = lines(page);
    bool diagnostics = false;
    for (std::size_t i = 0; i + 1 < all.size(); ++i) {
        if (all[i].rfind(".SH ", 0) == 0)
            diagnostics = all[i] == ".SH DIAGNOSTICS";
        if (diagnostics && all[i] == ".TP")
            messages.insert(plain(all[i + 1]));
    }
    return messages;
}

TEST(Docs, OneListOfMessagesInTheReadmeAndTheManualPage)
{
    const std::set<std::string> readme = readmemessages(slurp(TUNEPACK_README));
    const std::set<std::string> man = manmessages(slurp(TUNEPACK_MANPAGE));
    EXPECT_GT(readme.size(), 20u);
    EXPECT_NE(readme.count("warning: invalid time signature ignored"), 0u);
    EXPECT_NE(readme.count("warning: Unrealistic large pause found"), 0u);
    EXPECT_NE(readme.count("note: the file is damaged; the song ends in bar N"), 0u);
    for (const std::string& m : readme)
        EXPECT_NE(man.count(m), 0u) << "only in the README: " << m;
    for (const std::string& m : man)
        EXPECT_NE(readme.count(m), 0u) << "only in the manual page: " << m;
}

} // namespace
