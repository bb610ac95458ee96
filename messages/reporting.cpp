/*
 * Keeps errors and warnings in one list, so that sayto() repeats them in the order they came.
 */
#include "messages/reporting.h"

#include <new>

namespace messages {

void HeldMessages::hold(bool error, const std::string& text)
{
    try {
        held_.emplace_back(error, text);
    } catch (const std::bad_alloc&) {
        nomemory_ = true;
    }
}

void HeldMessages::sayto(Messages& messages)
{
    for (const auto& [error, text] : held_) {
        if (error)
            messages.error(text);
        else
            messages.warning(text);
    }
    // Comes last, because Messages prints nothing after this report.
    if (nomemory_)
        messages.outofmemory();
    held_.clear();
    nomemory_ = false;
}

} // namespace messages
