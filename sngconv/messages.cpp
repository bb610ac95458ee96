#include "sngconv/messages.h"

namespace sngconv {

Messages::Messages(std::FILE* out) : out_(out) {}

void Messages::beginpart(const std::string& line)
{
    heading_ = line;
    errors_.clear();
    warnings_.clear();
}

void Messages::printheading()
{
    if (heading_.empty())
        return;
    std::fprintf(out_, "%s\n", heading_.c_str());
    heading_.clear();
}

void Messages::print(const char* prefix, const std::string& text, std::unordered_set<std::string>& seen)
{
    if (!seen.insert(text).second)
        return;
    printheading();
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
    if (quiet_)
        return;
    printheading();
    std::fputs(line, out_);
    std::fflush(out_);
}

} // namespace sngconv
