/*
 * Errors, warnings and notes pass through print(), which drops a text already in its set, then
 * erases a progress line, gives a waiting heading and writes the escaped text. Progress lines go
 * their own way and leave their width in shown_ for endprogress(). Once nomemory_ is set both ways
 * print nothing, though errors are still counted.
 */
#include "messages/messages.h"

#include <cstring>
#include <new>

#include "jsontext/jsonstring.h"
#include "platform/terminal.h"

namespace messages {

Messages::Messages(std::FILE* out) : Messages(out, platform::isterminal(out)) {}

Messages::Messages(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

Messages::~Messages()
{
    endprogress();
}

void Messages::endprogress()
{
    // Also keeps a null out_ from being written to, as shown_ is set only after progress() has
    // checked it.
    if (shown_ == 0)
        return;
    // Spaces over the line, and back to its start (without a string: this
    // also comes before the report that memory ran out).
    for (std::size_t i = 0; i < shown_; ++i)
        std::fputc(' ', out_);
    std::fputc('\r', out_);
    std::fflush(out_);
    shown_ = 0;
}

// A heading still waiting is replaced, so a part that printed nothing is never named. The error
// count carries on.
void Messages::beginpart(const std::string& line)
{
    heading_ = jsontext::printable(line);
    errors_.clear();
    warnings_.clear();
    notes_.clear();
}

void Messages::printheading()
{
    if (heading_.empty())
        return;
    std::fprintf(out_, "%s\n", heading_.c_str());
    heading_.clear();
}

void Messages::print(const char* prefix, std::string_view text, std::unordered_set<std::string>& seen)
{
    if (nomemory_)
        return;
    std::string shown;
    try {
        // Remembered even when out_ is null, before the check below.
        if (!seen.emplace(text).second)
            return;
        // The texts name files and songs that others named.
        shown = jsontext::printable(std::string(text));
    } catch (const std::bad_alloc&) {
        outofmemory();
        return;
    }
    if (!out_)
        return;
    endprogress();
    printheading();
    std::fprintf(out_, "%s: %s\n", prefix, shown.c_str());
    std::fflush(out_);
}

void Messages::error(std::string_view text)
{
    ++errors_reported_;
    print("error", text, errors_);
}

void Messages::warning(std::string_view text)
{
    print("warning", text, warnings_);
}

void Messages::note(std::string_view text)
{
    print("note", text, notes_);
}

void Messages::outofmemory()
{
    ++errors_reported_;
    if (nomemory_)
        return;
    // Set before printing, so the report appears once.
    nomemory_ = true;
    if (!out_)
        return;
    endprogress();
    printheading();
    std::fputs("error: out of memory\n", out_);
    std::fflush(out_);
}

void Messages::progress(const char* line)
{
    if (quiet_ || nomemory_ || !out_)
        return;
    if (terminal_)
        endprogress();
    printheading();
    // The width stops at the line's end: "load midi channel 16  \r" gives 22.
    if (terminal_)
        shown_ = std::strcspn(line, "\r\n");
    std::fputs(line, out_);
    std::fflush(out_);
}

} // namespace messages
