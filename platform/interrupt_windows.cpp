#include "interrupt.h"

namespace platform {

void removeoninterrupt(const char*) {}
void forgetremoval() {}

} // namespace platform
