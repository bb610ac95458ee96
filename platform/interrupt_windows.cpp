/*
 * Gives callers the same functions, with nothing registered and nothing removed.
 */
#include "interrupt.h"

#include "platform/replacefile.h"

namespace platform {

void removeoninterrupt(const char*) {}
void forgetremoval() {}
void removeunfinishedfile() {}

} // namespace platform
