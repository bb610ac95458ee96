// Running out of memory, wherever in a conversion it happens.
#pragma once

#include <exception>
#include <new>

#include "messages/messages.h"

namespace sngconv {

// An allocation that fails throws std::bad_alloc, and the code that asked
// may catch it and go on in a smaller way: a reader that keeps a window of
// the file instead of all of it, a record passed over, a track that does not
// grow. For a conversion that is not enough, as the song would be
// incomplete. While a MemoryWatch lives, every allocation through operator
// new that fails is first reported to its Messages (outofmemory(), which
// needs no memory), then std::bad_alloc is thrown as always. So the
// conversion knows, however the failure was handled where it happened, and
// writes no song file.
//
// Memory can run out so far that not even the exception can be made, or
// the exception can meet a place that may not throw; the program is then
// ended by std::terminate(). While a watch lives, that too ends as running
// out of memory does: the report, the song file's temporary file removed
// (POSIX), exit status 1. A termination for any other reason goes on to
// the handler that was there before.
//
// Watches nest; each puts back the new handler, the terminate handler and
// the Messages it found. A program has one, installed at its entry through
// watchmemory() (below), before its first allocation; the conversions it
// runs only end as failsoutofmemory() says.
class MemoryWatch {
public:
    explicit MemoryWatch(messages::Messages& messages);
    ~MemoryWatch();
    MemoryWatch(const MemoryWatch&) = delete;
    MemoryWatch& operator=(const MemoryWatch&) = delete;

private:
    messages::Messages* previousmessages_;
    std::new_handler previoushandler_;
    std::terminate_handler previousterminate_;
};

// Runs a conversion (a callable returning its exit status) so that memory
// running out ends it and goes no further: returns the conversion's status,
// or 1 when memory ran out; then "error: out of memory" has been reported,
// and an exception that came this far has taken the songs and the song
// file's temporary file with it.
template <class Conversion>
int failsoutofmemory(messages::Messages& messages, Conversion&& conversion)
{
    try {
        const int status = conversion();
        return messages.nomemory() ? 1 : status;
    } catch (const std::bad_alloc&) {
        messages.outofmemory();
        return 1;
    }
}

// failsoutofmemory() under a MemoryWatch: the whole of a program.
template <class Conversion>
int watchmemory(messages::Messages& messages, Conversion&& conversion)
{
    MemoryWatch watch(messages);
    return failsoutofmemory(messages, conversion);
}

} // namespace sngconv
