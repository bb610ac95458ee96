// A temporary file that must not outlive an interrupted program.
//
// While a ReplacingFile writes its temporary file beside the target, the
// user may stop the program (Ctrl+C, kill, a closed terminal). On POSIX
// systems SIGINT, SIGTERM and SIGHUP then remove the temporary file before
// the program ends, and the program still ends by that signal, so that the
// shell sees status 128 + the signal number. A signal that was ignored when
// the file was registered (as for a program started in the background with
// nohup) stays ignored.
//
// One file is registered at a time. The name is copied into storage of its
// own before the handlers are installed, so that the handler itself only
// calls unlink() and raise(), both safe in a signal handler. SIGKILL cannot
// be caught: the temporary file then remains.
//
// On Windows these do nothing (a console's Ctrl+C ends the program as it is).
#pragma once

#ifndef _WIN32
#include <signal.h>
#endif

namespace platform {

#ifndef _WIN32
// Holds the signals back for its lifetime; one that came meanwhile arrives
// when it ends. Around making a file and what keeps it from being left
// behind (registering it here, unlinking it), so that no signal comes in
// between.
class InterruptsHeld {
public:
    InterruptsHeld();
    ~InterruptsHeld();
    InterruptsHeld(const InterruptsHeld&) = delete;
    InterruptsHeld& operator=(const InterruptsHeld&) = delete;

private:
    sigset_t old_;
};
#endif

// Removes `path` if one of the signals arrives before forgetremoval().
// A name too long to copy is not registered.
void removeoninterrupt(const char* path);
// The file is gone or has been renamed over the target: nothing to remove;
// the signals get back what they did before.
void forgetremoval();

} // namespace platform
