#include "sngconv/memorywatch.h"

#include <cstdlib>

#include "platform/replacefile.h"

namespace sngconv {

namespace {

messages::Messages* watched = nullptr;
// The terminate handler in place before the outermost watch.
std::terminate_handler unwatchedterminate = nullptr;

[[noreturn]] void ranout()
{
    if (watched)
        watched->outofmemory();
    throw std::bad_alloc();
}

// Memory that ran out has been reported already (by ranout(), before the
// exception that could not be made or could not pass): nothing is left to
// do but what an exception reaching watchmemory() would have done, without
// the unwinding.
[[noreturn]] void terminated()
{
    if (watched && watched->nomemory()) {
        platform::removeunfinishedfile();
        std::_Exit(1);
    }
    if (unwatchedterminate)
        unwatchedterminate();
    std::abort();
}

} // namespace

MemoryWatch::MemoryWatch(messages::Messages& messages)
    : previousmessages_(watched), previoushandler_(std::set_new_handler(ranout)),
      previousterminate_(std::set_terminate(terminated))
{
    if (previousterminate_ != terminated)
        unwatchedterminate = previousterminate_;
    watched = &messages;
}

MemoryWatch::~MemoryWatch()
{
    watched = previousmessages_;
    std::set_new_handler(previoushandler_);
    std::set_terminate(previousterminate_);
}

} // namespace sngconv
