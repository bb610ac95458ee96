/*
 * Keeps errors and warnings back until sayto passes them on in the order held, then clears itself
 * for reuse.
 */
#include "sngconv/reporting.h"

#include <new>

namespace sngconv {

void HeldMessages::hold(bool error, const std::string& text)
{
    try {
        held_.emplace_back(error, text);
    } catch (const std::bad_alloc&) {
        // This text is lost; sayto reports the shortage after the held lines.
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
    if (nomemory_)
        messages.outofmemory();
    held_.clear();
    nomemory_ = false;
}

} // namespace sngconv
