// The tests' strict JSON parser (testsupport/json.h) under the names these
// tests use.
#pragma once

#include "testsupport/json.h"

namespace songtest {

using testsupport::Json;
using testsupport::JsonParser;

} // namespace songtest
