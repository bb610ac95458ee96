// The conversion's messages are those of the messages library.
#pragma once

#include "messages/messages.h"

namespace sngconv {

using messages::Messages;

} // namespace sngconv
