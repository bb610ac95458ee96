// Readers whose problems go to the conversion's messages (the messages
// library's).
#pragma once

#include "messages/reporting.h"
#include "sngconv/messages.h"

namespace sngconv {

using messages::HeldMessages;
using messages::Reporting;

} // namespace sngconv
