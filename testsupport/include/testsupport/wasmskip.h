// What a test program built with emscripten and run under node cannot do:
// such a test is skipped there with the reason, and runs everywhere else.
//
//     TEST(Suite, StartsTheProgram)
//     {
//         TESTSUPPORT_SKIP_UNDER_WASM(programs);
//         ...
#pragma once

#include <gtest/gtest.h>

namespace testsupport::wasm {

inline constexpr char programs[] = "starts another program (fork, exec), which WebAssembly under node cannot";
inline constexpr char threads[] = "starts a thread, which WebAssembly without shared memory cannot";
inline constexpr char stderrcapture[] =
    "captures file descriptor 2, which emscripten's standard error does not write through";
inline constexpr char owners[] = "gives files to other users (chown), which emscripten's file system under node cannot";
inline constexpr char unlinkedfstat[] = "needs fstat of an open file that was unlinked, which node's file system cannot do";

} // namespace testsupport::wasm

#ifdef __EMSCRIPTEN__
#define TESTSUPPORT_SKIP_UNDER_WASM(why) GTEST_SKIP() << "under WebAssembly: " << ::testsupport::wasm::why
#else
#define TESTSUPPORT_SKIP_UNDER_WASM(why) static_cast<void>(0)
#endif
