#include "interrupt.h"

#include "platform/replacefile.h"

#include <csignal>
#include <cstring>

#include <limits.h>
#include <signal.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int caught[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int caughtcount = sizeof caught / sizeof caught[0];

// Written only while the signals are blocked; read by the handler.
char removepath[PATH_MAX];
volatile std::sig_atomic_t armed = 0;
struct sigaction previous[caughtcount];
bool installed[caughtcount];

extern "C" void oninterrupt(int signal)
{
    if (armed)
        unlink(removepath);
    // SA_RESETHAND has put back the default action; the signal is blocked
    // while the handler runs, so it ends the program right after it returns.
    raise(signal);
}

void restore()
{
    for (int i = 0; i < caughtcount; ++i) {
        if (installed[i])
            sigaction(caught[i], &previous[i], nullptr);
        installed[i] = false;
    }
}

} // namespace

InterruptsHeld::InterruptsHeld()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : caught)
        sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &old_);
}

InterruptsHeld::~InterruptsHeld()
{
    sigprocmask(SIG_SETMASK, &old_, nullptr);
}

void removeoninterrupt(const char* path)
{
    InterruptsHeld held;
    restore();
    armed = 0;
    if (!path || std::strlen(path) >= sizeof removepath)
        return;
    std::strcpy(removepath, path);
    armed = 1;
    for (int i = 0; i < caughtcount; ++i) {
        struct sigaction old;
        if (sigaction(caught[i], nullptr, &old) != 0 || old.sa_handler == SIG_IGN)
            continue;
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = oninterrupt;
        sigemptyset(&action.sa_mask);
        for (int s : caught)
            sigaddset(&action.sa_mask, s); // one signal at a time
        action.sa_flags = SA_RESETHAND;
        if (sigaction(caught[i], &action, &previous[i]) == 0)
            installed[i] = true;
    }
}

void forgetremoval()
{
    InterruptsHeld held;
    armed = 0;
    removepath[0] = '\0';
    restore();
}

// The file registered for the signals is the one a ReplacingFile writes.
void removeunfinishedfile()
{
    InterruptsHeld held;
    if (armed)
        unlink(removepath);
    armed = 0;
}

} // namespace platform
