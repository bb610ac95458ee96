#include "sngconv/messages.h"

namespace sngconv {

Messages::Messages(std::FILE* out) : out_(out) {}

void Messages::print(const char* prefix, const std::string& text, std::unordered_set<std::string>& seen)
{
    if (!seen.insert(text).second || !out_)
        return;
    std::fprintf(out_, "%s: %s\n", prefix, text.c_str());
    std::fflush(out_);
}

void Messages::error(const std::string& text)
{
    haderror_ = true;
    print("error", text, errors_);
}

void Messages::warning(const std::string& text)
{
    print("warning", text, warnings_);
}

void Messages::progress(const char* line)
{
    if (!out_)
        return;
    std::fputs(line, out_);
    std::fflush(out_);
}

} // namespace sngconv
