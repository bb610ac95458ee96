// The programs' shared command line: options in every spelling, operands,
// help, version and usage errors.
#include "cmdline/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// What one command line gave.
struct Parsed {
    // Empty when the program should carry on, which is not the same as status 0 after help or
    // version.
    std::optional<int> status;
    std::vector<std::string> operands;
    std::string out, err;
    bool quiet = false, json = false;
    // The starting values differ from what the cases below pass in, so an option that was not
    // given can be told from one that was.
    std::string name = "-", output = "-", report = "none";
};

// Must match the usage line given to the parser in parse below, plus the line feed that usage()
// adds.
const char usageline[] = "usage: prog [options] file.in file.out\n";

// Runs one command line through a fresh parser and result, so no case sees values left by another.
// The callbacks write straight into the result, which is therefore declared before the parser and
// outlives it.
Parsed parse(std::vector<std::string> args)
{
    Parsed p;
    cmdline::Parser cli("prog", {"usage: prog [options] file.in file.out"}, "prog: a test program");
    // The order in which options are added is the order of their rows in the help, which
    // HelpAndVersion compares as a whole.
    cli.quiet(p.quiet);
    cli.flag(0, "json", "JSON instead of text", p.json);
    cli.text(0, "name", "NAME", "the song's name", p.name);
    cli.text('o', "output", "FILE", "where it goes\nand a second line", p.output);
    // A bare "--report" arrives as an empty value and is stored as "text", which keeps it apart
    // from both "json" and the untouched "none". The complaint names the option itself, because
    // the parser puts only the program's name in front.
    cli.add({0, "report", cmdline::Option::Value::optional, "json", "a report", [&p](const std::string& v) {
                 if (!v.empty() && v != "json")
                     return "option --report takes json or no value, not " + v;
                 p.report = v.empty() ? "text" : v;
                 return std::string();
             }});
    // The parser starts reading at index 1, so the program's name has to fill index 0.
    args.insert(args.begin(), "prog");
    // These pointers lead into the strings of args, so they are taken after the insertion, which
    // moves the strings, and args must not change until parse returns. No closing null pointer is
    // needed, since the parser goes by the count.
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    std::ostringstream out, err;
    p.status = cli.parse(static_cast<int>(argv.size()), argv.data(), p.operands, out, err);
    p.out = out.str();
    p.err = err.str();
    return p;
}

using Operands = std::vector<std::string>;

} // namespace

// Command lines that are accepted, with the state each must leave. Two of them show that a
// required value is taken unseen: in "--name -q" the name becomes "-q" and quiet stays off, while
// in "--name -- -q" the "--" is used up as the value, so options go on and quiet is set.
TEST(Options, SpellingsOfOptionsAndOperands)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        Operands operands;
        bool quiet;
        std::string name, output, report;
    } cases[] = {
        {"no arguments", {}, {}, false, "-", "-", "none"},
        {"operands only", {"a.mid", "b.sng"}, {"a.mid", "b.sng"}, false, "-", "-", "none"},
        {"short and long quiet", {"-q", "a", "--quiet"}, {"a"}, true, "-", "-", "none"},
        {"options after operands", {"a", "b", "-q"}, {"a", "b"}, true, "-", "-", "none"},
        {"long value after =", {"--name=ODE", "a"}, {"a"}, false, "ODE", "-", "none"},
        {"long value as the next argument", {"--name", "ODE", "a"}, {"a"}, false, "ODE", "-", "none"},
        {"an empty value", {"--name=", "a"}, {"a"}, false, "", "-", "none"},
        {"a value that looks like an option", {"--name", "-q"}, {}, false, "-q", "-", "none"},
        {"a value with =", {"--name=a=b"}, {}, false, "a=b", "-", "none"},
        {"the last value wins", {"--name=A", "--name=B"}, {}, false, "B", "-", "none"},
        {"short value attached", {"-oout.sng", "a"}, {"a"}, false, "-", "out.sng", "none"},
        {"short value as the next argument", {"-o", "out.sng", "a"}, {"a"}, false, "-", "out.sng", "none"},
        {"bundled short options", {"-qo", "out.sng"}, {}, true, "-", "out.sng", "none"},
        {"bundle ending in a value", {"-qoout.sng"}, {}, true, "-", "out.sng", "none"},
        {"optional value left out", {"--report", "a"}, {"a"}, false, "-", "-", "text"},
        {"optional value given", {"--report=json", "a"}, {"a"}, false, "-", "-", "json"},
        {"an optional value never takes the next argument", {"--report", "json"}, {"json"}, false, "-", "-", "text"},
        {"- is an operand", {"-", "-"}, {"-", "-"}, false, "-", "-", "none"},
        {"-- ends the options", {"--", "-x.mid", "--quiet", "-"}, {"-x.mid", "--quiet", "-"}, false, "-", "-", "none"},
        {"a second -- is an operand", {"--", "--"}, {"--"}, false, "-", "-", "none"},
        {"-- as a value", {"--name", "--", "-q"}, {}, true, "--", "-", "none"},
        {"names in any script", {"Für Elise.mid", "--name=夜曲"}, {"Für Elise.mid"}, false, "夜曲", "-", "none"},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.args);
        // Asks whether the optional is empty, so a status of 0 would fail here too. The error text
        // is shown to explain an unexpected refusal.
        EXPECT_FALSE(p.status) << c.what << ": " << p.err;
        EXPECT_EQ(p.operands, c.operands) << c.what;
        EXPECT_EQ(p.quiet, c.quiet) << c.what;
        EXPECT_EQ(p.name, c.name) << c.what;
        EXPECT_EQ(p.output, c.output) << c.what;
        EXPECT_EQ(p.report, c.report) << c.what;
        // An accepted command line prints nothing on either stream.
        EXPECT_EQ(p.out, "") << c.what;
        EXPECT_EQ(p.err, "") << c.what;
    }
}

// Command lines that end with status 2. A single dash starts a bundle, so "-quiet" gets past q and
// fails at u, and the message names that letter instead of the whole argument.
TEST(Options, UsageErrorsNameTheOptionThenTheUsage)
{
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string line; // the first line on the error stream
    } cases[] = {
        {"unknown long option", {"--yaml", "a"}, "prog: unknown option --yaml"},
        {"unknown long option with a value", {"--yaml=1"}, "prog: unknown option --yaml"},
        {"unknown short option", {"-x"}, "prog: unknown option -x"},
        {"unknown letter in a bundle", {"-qx"}, "prog: unknown option -x"},
        {"no abbreviations", {"--qui"}, "prog: unknown option --qui"},
        {"long options have two dashes", {"-quiet"}, "prog: unknown option -u"},
        {"a value for a flag", {"--quiet=yes"}, "prog: option --quiet takes no value"},
        {"a value for help", {"--help=x"}, "prog: option --help takes no value"},
        {"a missing long value", {"a", "--name"}, "prog: option --name needs a value"},
        {"a missing short value", {"-o"}, "prog: option -o needs a value"},
        {"a refused value", {"--report=xml"}, "prog: option --report takes json or no value, not xml"},
        {"an error before help", {"--yaml", "--help"}, "prog: unknown option --yaml"},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.args);
        EXPECT_EQ(p.status, 2) << c.what;
        // Compares the entire stream, so a second complaint or a missing usage line would fail as
        // well.
        EXPECT_EQ(p.err, c.line + "\n" + usageline) << c.what;
        // Holds for "--yaml --help" too: parsing stops at the first error, before help is reached.
        EXPECT_EQ(p.out, "") << c.what;
    }
}

// Help and version end the parse with status 0 wherever they stand among the operands, and also
// inside a bundle: "-qh" handles q first and then prints the help.
TEST(Options, HelpAndVersion)
{
    // The widest name, "    --report[=json]", has 19 characters, so the texts start after 2 + 19 +
    // 2 = 23. The row for "-q, --quiet", 11 characters long, gets 8 blanks of filling and 2 of
    // gap.
    const std::string help = "prog: a test program\n"
                             "usage: prog [options] file.in file.out\n"
                             "\n"
                             "options:\n"
                             "  -q, --quiet          no progress lines; errors and warnings as always\n"
                             "      --json           JSON instead of text\n"
                             "      --name=NAME      the song's name\n"
                             "  -o, --output=FILE    where it goes\n"
                             "                       and a second line\n"
                             "      --report[=json]  a report\n"
                             "  -h, --help           show this help and exit\n"
                             "      --version        show the program's version and exit\n"
                             "  --                   end of the options: every argument after it is a file\n";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {"--help", {"--help"}, help},
        {"-h", {"-h"}, help},
        {"help with files", {"--help", "x.sng"}, help},
        {"help after files", {"a.mid", "b.sng", "-h"}, help},
        {"help in a bundle", {"-qh"}, help},
        {"--version", {"--version"}, cmdline::versiontext("prog")},
        {"version with files", {"a", "--version", "b"}, cmdline::versiontext("prog")},
    };
    for (const Case& c : cases) {
        Parsed p = parse(c.args);
        EXPECT_EQ(p.status, 0) << c.what;
        // The version cases take their expected text from versiontext itself, so they show only
        // that parse prints it; its wording is checked separately at the end.
        EXPECT_EQ(p.out, c.out) << c.what;
        EXPECT_EQ(p.err, "") << c.what;
    }
    // After --, --help is a file.
    Parsed p = parse({"--", "--help"});
    EXPECT_FALSE(p.status);
    EXPECT_EQ(p.operands, Operands{"--help"});
    // As GNU programs: the version, then the copyright and the licence.
    EXPECT_EQ(cmdline::versiontext("prog").rfind(std::string("prog ") + TUNEPACK_VERSION + "\nCopyright (c) ", 0), 0u);
    // The line feeds at both ends make sure that the licence stands on a line of its own.
    EXPECT_NE(cmdline::versiontext("prog").find("\nLicense MIT: <https://opensource.org/licenses/MIT>\n"),
              std::string::npos);
}

TEST(Options, TheProgramsOwnUsageErrors)
{
    // Neither a title nor options of its own: the help then begins with the usage and lists just
    // the three built-in rows. Their widest name has 13 characters, so the texts start after 17.
    cmdline::Parser cli("prog", {"usage: prog file", "       prog -o out file..."});
    std::ostringstream err;
    // Needs no parse beforehand, as the message is built from the program's name and usage alone.
    EXPECT_EQ(cli.usageerror(err, "one file at a time"), 2);
    EXPECT_EQ(err.str(), "prog: one file at a time\nusage: prog file\n       prog -o out file...\n");
    EXPECT_EQ(cli.help(), "usage: prog file\n       prog -o out file...\n\noptions:\n"
                          "  -h, --help     show this help and exit\n"
                          "      --version  show the program's version and exit\n"
                          "  --             end of the options: every argument after it is a file\n");
    // Given without a line feed at the end, to show that help() adds one, and a blank line before
    // the epilogue.
    cli.epilogue("A file named - is standard input.");
    EXPECT_NE(cli.help().find("file\n\nA file named - is standard input.\n"), std::string::npos) << cli.help();
}
