// Where a program says what it does and what went wrong.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <unordered_set>

namespace messages {

// Every line the conversion prints goes through one Messages object:
// errors and warnings appear once per distinct text (a damaged file can
// trigger the same complaint thousands of times), progress lines every
// time. The exit status of a conversion is 1 when any error was reported.
//
// On a terminal a progress line is erased before whatever comes next (the
// next progress line, an error, a warning, endprogress() or the end of the
// object), so a run leaves only its errors and warnings on the screen.
// Anywhere else the lines go out exactly as given.
//
// Running out of memory is reported without needing any: outofmemory()
// prints its fixed line straight away, and an error or warning that cannot
// be remembered for lack of memory becomes that report. After it nothing
// more is printed, progress lines neither: what follows a failed
// allocation is its consequence.
class Messages {
public:
    explicit Messages(std::FILE* out = stderr);
    // `terminal` as if `out` were a terminal or not. With a null `out` and
    // no terminal nothing is printed (a reading that only looks).
    Messages(std::FILE* out, bool terminal);
    ~Messages();
    Messages(const Messages&) = delete;
    Messages& operator=(const Messages&) = delete;

    // Prints "error: TEXT\n" the first time this text is reported.
    void error(std::string_view text);
    // Prints "warning: TEXT\n" the first time this text is reported.
    void warning(std::string_view text);
    // Prints "note: TEXT\n" the first time this text is given: advice to the
    // person at the keyboard. It changes no exit status.
    void note(std::string_view text);
    // Prints "error: out of memory\n", once; allocates nothing.
    void outofmemory();
    // Prints the line exactly as given, every time; progress lines end in
    // "\r" so that the next one overwrites them on a terminal.
    void progress(const char* line);
    // Quiet: no progress lines; errors, warnings and notes as always.
    void setquiet(bool quiet) { quiet_ = quiet; }
    // The lines that follow belong to one input of several: `line` (such as
    // "song 1: b.mid") is printed with a line feed before the first of them
    // (progress, warning, error or note), so that a quiet conversion names
    // only the inputs that have something to say. Errors, warnings and notes
    // are then printed once per text for this input, whatever earlier inputs
    // said.
    void beginpart(const std::string& line);
    // Erases the progress line shown on a terminal, if any (before other
    // output goes to the same screen).
    void endprogress();

    bool haderror() const { return errors_reported_ > 0; }
    // How many errors were reported so far (each report, shown or not): one
    // input's errors are those reported while it was converted.
    std::size_t errorcount() const { return errors_reported_; }
    // Memory ran out: the conversion cannot be complete.
    bool nomemory() const { return nomemory_; }

private:
    void print(const char* prefix, std::string_view text, std::unordered_set<std::string>& seen);
    void printheading();

    std::FILE* out_;
    std::unordered_set<std::string> errors_;
    std::unordered_set<std::string> warnings_;
    std::unordered_set<std::string> notes_;
    std::size_t errors_reported_ = 0;
    bool nomemory_ = false;
    bool quiet_ = false;
    std::string heading_; // printed before the next line, then cleared
    bool terminal_ = false;
    std::size_t shown_ = 0; // the width of the progress line on the terminal
};

} // namespace messages
