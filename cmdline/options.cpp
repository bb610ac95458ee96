/*
 * Turns the argument vector into calls on the options a program has added, and writes the usage,
 * help, version and error texts. Options are added first, each usually with a callback that stores
 * or refuses its value; parse then walks the arguments once from left to right, looks up each name
 * and hands over the value. Callbacks run at once, so targets set before an error or a help
 * request keep their new values. Help and version are recognised inside parse, ahead of the added
 * options. An empty result means carry on, a number is the exit status.
 */
#include "cmdline/options.h"

#include <algorithm>
#include <utility>

#include "jsontext/jsonstring.h"

namespace cmdline {

namespace {

// The options every program has, shown after its own.
const char helpname[] = "help";
const char versionname[] = "version";
const char helptext[] = "show this help and exit";
const char versionhelp[] = "show the program's version and exit";
const char endtext[] = "end of the options: every argument after it is a file";

// How the help names an option: "-q, --quiet", "    --name=NAME",
// "    --report[=json]", "-o FILE".
std::string synopsis(const Option& o)
{
    // Blanks stand in for a missing short form, so that long names line up: "-q, --quiet" and "
    // --json" both have their dashes at the fifth character.
    std::string s = o.shortname ? std::string("-") + o.shortname : std::string("  ");
    if (!o.longname.empty()) {
        s += o.shortname ? ", --" : "  --";
        s += o.longname;
        if (o.value == Option::Value::required)
            s += "=" + o.valuename;
        else if (o.value == Option::Value::optional)
            s += "[=" + o.valuename + "]";
    } else if (o.value != Option::Value::none) {
        s += " " + o.valuename;
    }
    return s;
}

} // namespace

const char* version()
{
    return TUNEPACK_VERSION;
}

std::string versiontext(const std::string& program)
{
    // The literals are joined at compile time, so TUNEPACK_COPYRIGHT has to be a string literal.
    return program + " " + version() + "\n" TUNEPACK_COPYRIGHT "\n"
                                       "License MIT: <https://opensource.org/licenses/MIT>\n"
                                       "This is free software: you are free to change and redistribute it.\n"
                                       "There is NO WARRANTY, to the extent permitted by law.\n";
}

Parser::Parser(std::string program, std::vector<std::string> usage, std::string title)
    : program_(std::move(program)), usage_(std::move(usage)), title_(std::move(title))
{
}

void Parser::add(Option option)
{
    options_.push_back(std::move(option));
}

void Parser::flag(char shortname, const std::string& longname, const std::string& help, bool& target)
{
    // The callback copies this pointer and outlives the call, so the target must live as long as
    // the parser may still parse. Nothing here sets it to false: without the option it keeps the
    // caller's value.
    bool* t = &target;
    add({shortname, longname, Option::Value::none, "", help, [t](const std::string&) {
             *t = true;
             return std::string();
         }});
}

void Parser::text(char shortname, const std::string& longname, const std::string& valuename, const std::string& help,
                  std::string& target)
{
    std::string* t = &target;
    add({shortname, longname, Option::Value::required, valuename, help, [t](const std::string& value) {
             *t = value;
             return std::string();
         }});
}

void Parser::quiet(bool& target)
{
    flag('q', "quiet", "no progress lines; errors and warnings as always", target);
}

void Parser::epilogue(const std::string& lines)
{
    epilogue_ = lines;
}

const Option* Parser::findlong(const std::string& name) const
{
    // Only the whole name matches. The test for an empty long name keeps "--=x", whose name is
    // empty, from finding an option that has just a short form.
    for (const Option& o : options_)
        if (!o.longname.empty() && o.longname == name)
            return &o;
    return nullptr;
}

const Option* Parser::findshort(char name) const
{
    for (const Option& o : options_)
        if (o.shortname && o.shortname == name)
            return &o;
    return nullptr;
}

std::string Parser::usage() const
{
    std::string s;
    for (const std::string& line : usage_)
        s += line + "\n";
    return s;
}

std::string Parser::help() const
{
    // The rows are collected before anything is laid out, because the widest name decides where
    // every help text starts.
    std::vector<std::pair<std::string, std::string>> rows;
    for (const Option& o : options_)
        rows.push_back({synopsis(o), o.help});
    rows.push_back({"-h, --help", helptext});
    rows.push_back({"    --version", versionhelp});
    rows.push_back({"--", endtext});
    std::size_t width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.first.size());

    std::string s = title_.empty() ? std::string() : title_ + "\n";
    s += usage() + "\noptions:\n";
    for (const auto& [name, text] : rows) {
        // Further lines of a help text start under its first: with a widest name of 19 characters,
        // both begin after 2 + 19 + 2 = 23.
        std::string indent = "  " + std::string(width, ' ') + "  ";
        std::string line = "  " + name + std::string(width - name.size(), ' ') + "  ";
        for (char c : text) {
            if (c == '\n') {
                s += line + "\n";
                line = indent;
            } else {
                line += c;
            }
        }
        s += line + "\n";
    }
    if (!epilogue_.empty())
        s += "\n" + epilogue_ + (epilogue_.back() == '\n' ? "" : "\n");
    return s;
}

int Parser::usageerror(std::ostream& err, const std::string& complaint) const
{
    // A complaint shows what was given, which may hold any character.
    err << program_ << ": " << jsontext::printable(complaint) << "\n" << usage();
    err.flush();
    return 2;
}

std::optional<int> Parser::parse(int argc, const char* const* argv, std::vector<std::string>& operands,
                                 std::ostream& out, std::ostream& err) const
{
    // Turns a callback's complaint into status 2 and acceptance into an empty result. An option
    // without a callback accepts its value; calling an empty std::function would throw.
    auto take = [&](const Option& o, const std::string& value) -> std::optional<int> {
        std::string complaint = o.take ? o.take(value) : std::string();
        if (!complaint.empty())
            return usageerror(err, complaint);
        return std::nullopt;
    };
    auto showhelp = [&] {
        out << help();
        out.flush();
        return 0;
    };

    bool optionsdone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        // Catches "" and "-" as operands, so the branches below may read arg[1].
        if (optionsdone || arg.size() < 2 || arg[0] != '-') {
            operands.push_back(arg);
        } else if (arg == "--") {
            optionsdone = true;
        } else if (arg[1] == '-') {
            // The first "=" ends the name: "--name=a=b" has it at index 6, giving a name of 6 - 2
            // = 4 characters and the value "a=b".
            const std::size_t equals = arg.find('=');
            const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const bool hasvalue = equals != std::string::npos;
            const std::string value = hasvalue ? arg.substr(equals + 1) : std::string();
            if (name == helpname || name == versionname) {
                if (hasvalue)
                    return usageerror(err, "option --" + name + " takes no value");
                if (name == helpname)
                    return showhelp();
                out << versiontext(program_);
                out.flush();
                return 0;
            }
            const Option* o = findlong(name);
            if (!o)
                return usageerror(err, "unknown option --" + name);
            std::optional<int> status;
            switch (o->value) {
            case Option::Value::none:
                if (hasvalue)
                    return usageerror(err, "option --" + name + " takes no value");
                status = take(*o, "");
                break;
            case Option::Value::optional:
                // The callback gets "" for both "--report" and "--report=" and can't tell them
                // apart.
                status = take(*o, value);
                break;
            case Option::Value::required:
                // A following argument is taken whatever it looks like, even "-q" or "--".
                // Advancing i keeps the loop from reading it again as an option or operand.
                if (hasvalue)
                    status = take(*o, value);
                else if (i + 1 < argc)
                    status = take(*o, argv[++i] ? argv[i] : "");
                else
                    return usageerror(err, "option --" + name + " needs a value");
                break;
            }
            if (status)
                return status;
        } else {
            // One or more short options: -q, -qh, -oFILE, -o FILE.
            for (std::size_t k = 1; k < arg.size(); ++k) {
                const char c = arg[k];
                if (c == 'h')
                    return showhelp();
                const Option* o = findshort(c);
                if (!o)
                    return usageerror(err, std::string("unknown option -") + c);
                std::optional<int> status;
                // The value swallows the rest of the bundle: in "-qoout.sng" the o is at k = 2, so
                // the value is "out.sng" from index 3.
                if (o->value == Option::Value::required) {
                    if (k + 1 < arg.size())
                        status = take(*o, arg.substr(k + 1));
                    else if (i + 1 < argc)
                        status = take(*o, argv[++i] ? argv[i] : "");
                    else
                        return usageerror(err, std::string("option -") + c + " needs a value");
                    if (status)
                        return status;
                    break;
                }
                // A short option with an optional value gets none here; the characters after it
                // are read as more options.
                status = take(*o, "");
                if (status)
                    return status;
            }
        }
    }
    return std::nullopt;
}

} // namespace cmdline
