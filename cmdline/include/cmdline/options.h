// The command line of the programs (tunepack, sngdump, sng2mid): one set of
// conventions for every one of them.
//
//   -q, --quiet        short options have one letter and may be bundled
//                      (-qh); a short option's value is the rest of the
//                      argument or the next argument (-oFILE, -o FILE)
//   --name=NAME        a long option's value follows "=" or is the next
//                      argument (--name NAME); an optional value only
//                      follows "=" (--report, --report=json)
//   -h, --help         usage and every option on the output, status 0
//   --version          the program and its version, the copyright and the
//                      licence on the output, status 0
//   --                 ends the options: what follows are operands, so a
//                      file may be named -x.mid
//   -                  alone is an operand (standard input or output)
//
// Options and operands may come in any order. An unknown option, a missing
// or unexpected value and a value an option refuses each print one line on
// the error stream naming it ("PROGRAM: unknown option --x"), then the
// usage; the program ends with status 2.
//
//     cmdline::Parser cli("tunepack", {"usage: tunepack file.mid file.sng"});
//     bool quiet = false;
//     cli.quiet(quiet);
//     std::vector<std::string> files;
//     if (std::optional<int> status = cli.parse(argc, argv, files, std::cout, std::cerr))
//         return *status;
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace cmdline {

// The version of every program of the project, such as "1.0".
const char* version();
// What --version prints, as GNU programs do: "PROGRAM 1.0", the copyright
// line, the licence and that there is no warranty, each on a line.
std::string versiontext(const std::string& program);

struct Option {
    enum class Value { none, required, optional };

    char shortname = 0;    // 0: no short form
    std::string longname;  // without the dashes; empty: no long form
    Value value = Value::none;
    std::string valuename; // the value as the help shows it: "NAME", "json"
    std::string help;      // lines for the help, "\n" between them
    // Takes one occurrence's value ("" for none or for an optional value
    // left out). Returns "" when it accepts it, else the complaint that is
    // printed after the program's name ("--report takes json, not xml").
    std::function<std::string(const std::string& value)> take;
};

class Parser {
public:
    // `program` names the program in its messages; `usage` are the usage
    // lines, the first beginning "usage: ". `title`, when given, is the
    // first line of the help.
    Parser(std::string program, std::vector<std::string> usage, std::string title = {});

    void add(Option option);
    // An option without a value that sets `target`.
    void flag(char shortname, const std::string& longname, const std::string& help, bool& target);
    // An option with a value that is stored in `target` (the last one given
    // wins).
    void text(char shortname, const std::string& longname, const std::string& valuename, const std::string& help,
              std::string& target);
    // -q/--quiet: no progress lines; errors and warnings as before.
    void quiet(bool& target);
    // Lines printed at the end of the help (what the operands are).
    void epilogue(const std::string& lines);

    // Reads argv[1] to argv[argc - 1]; the operands go to `operands` in
    // their order. Returns the status to end the program with when it is to
    // end now (help, version: 0; a usage error: 2), else nothing.
    std::optional<int> parse(int argc, const char* const* argv, std::vector<std::string>& operands, std::ostream& out,
                             std::ostream& err) const;

    // A usage error found by the program itself ("one song file at a
    // time"): the line and the usage on `err`. Returns 2.
    int usageerror(std::ostream& err, const std::string& complaint) const;

    // The usage lines, each ending in a line feed.
    std::string usage() const;
    // The whole help: title, usage, options, epilogue.
    std::string help() const;

    const std::string& program() const { return program_; }

private:
    const Option* findlong(const std::string& name) const;
    const Option* findshort(char name) const;

    std::string program_;
    std::vector<std::string> usage_;
    std::string title_;
    std::string epilogue_;
    std::vector<Option> options_;
};

} // namespace cmdline
