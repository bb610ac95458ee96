#include "memorywatch.h"

namespace sngconv {

namespace {

Messages* watched = nullptr;

[[noreturn]] void ranout()
{
    if (watched)
        watched->outofmemory();
    throw std::bad_alloc();
}

} // namespace

MemoryWatch::MemoryWatch(Messages& messages)
    : previousmessages_(watched), previoushandler_(std::set_new_handler(ranout))
{
    watched = &messages;
}

MemoryWatch::~MemoryWatch()
{
    watched = previousmessages_;
    std::set_new_handler(previoushandler_);
}

} // namespace sngconv
