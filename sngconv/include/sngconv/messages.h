// Where a conversion says what it does and what went wrong.
#pragma once

#include <cstdio>
#include <string>
#include <unordered_set>

namespace sngconv {

// Every line the conversion prints goes through one Messages object:
// errors and warnings appear once per distinct text (a damaged file can
// trigger the same complaint thousands of times), progress lines every
// time. The exit status of a conversion is 1 when any error was reported.
class Messages {
public:
    // With a null `out` nothing is printed (a reading that only looks).
    explicit Messages(std::FILE* out = stderr);

    // Prints "error: TEXT\n" the first time this text is reported.
    void error(const std::string& text);
    // Prints "warning: TEXT\n" the first time this text is reported.
    void warning(const std::string& text);
    // Prints the line exactly as given, every time; progress lines end in
    // "\r" so that the next one overwrites them on a terminal.
    void progress(const char* line);

    bool haderror() const { return haderror_; }

private:
    void print(const char* prefix, const std::string& text, std::unordered_set<std::string>& seen);

    std::FILE* out_;
    std::unordered_set<std::string> errors_;
    std::unordered_set<std::string> warnings_;
    bool haderror_ = false;
};

} // namespace sngconv
