// The quit flag and its signal handlers.
#include "platform/QuitRequest.h"

#include <signal.h>

namespace {

// The program's one process-wide mutable object. A signal handler is a C
// callback with no argument, so what it sets can only live here; nothing
// else is kept beside it (the poll in front of it is a QuitPoller the
// application owns). Only sig_atomic_t members: the handler writes them.
struct QuitFlag {
    volatile sig_atomic_t requested;  // 1 once a quit is asked for, until cleared
    volatile sig_atomic_t signal;     // the signal that asked last; 0: none (a window close)
};
QuitFlag gQuitFlag = {0, 0};

void onQuitSignal(int signal) {
    gQuitFlag.signal = signal;
    gQuitFlag.requested = 1;
}

}  // namespace

void installQuitSignalHandlers() {
    struct sigaction action = {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a listing in progress just finishes its call
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

int quitSignal() { return gQuitFlag.signal; }

void requestQuit() { gQuitFlag.requested = 1; }

void clearQuitRequest() {
    gQuitFlag.requested = 0;
    gQuitFlag.signal = 0;
}

bool quitFlagSet() { return gQuitFlag.requested != 0; }
