/*
 * Prints errors, warnings and a progress line to one stream, which may be null. A part's heading
 * is held back until something is printed under it, and each text appears once per part for each
 * kind. On a terminal the progress line is blanked before other output.
 */
#include "sngconv/messages.h"

#include <cstring>

#include "platform/terminal.h"

namespace sngconv {

Messages::Messages(std::FILE* out) : Messages(out, platform::isterminal(out)) {}

Messages::Messages(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

Messages::~Messages()
{
    endprogress();
}

void Messages::endprogress()
{
    if (shown_ == 0)
        return;
    // Spaces over the line, and back to its start.
    std::string blank(shown_, ' ');
    blank += '\r';
    std::fputs(blank.c_str(), out_);
    std::fflush(out_);
    shown_ = 0;
}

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
    // The text is recorded even when there is no stream.
    if (!seen.insert(text).second || !out_)
        return;
    endprogress();
    printheading();
    std::fprintf(out_, "%s: %s\n", prefix, text.c_str());
    std::fflush(out_);
}

void Messages::error(const std::string& text)
{
    // Set before print(), which may return early.
    haderror_ = true;
    print("error", text, errors_);
}

void Messages::warning(const std::string& text)
{
    print("warning", text, warnings_);
}

void Messages::progress(const char* line)
{
    if (quiet_ || !out_)
        return;
    if (terminal_)
        endprogress();
    printheading();
    // The width to blank later: "load midi channel 3  \r" counts 21.
    if (terminal_)
        shown_ = std::strcspn(line, "\r\n");
    std::fputs(line, out_);
    std::fflush(out_);
}

} // namespace sngconv
