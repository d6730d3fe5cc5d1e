// The quit flag and its signal handlers.
#include "platform/QuitRequest.h"

#include <signal.h>

#include <initializer_list>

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
    // A signal ignored when the program started stays ignored: `nohup`
    // ignores SIGHUP and a shell's background job SIGINT, and each says the
    // program is to live on when that signal comes.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current = {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
}

int quitSignal() { return gQuitFlag.signal; }

void requestQuit() { gQuitFlag.requested = 1; }

void clearQuitRequest() {
    gQuitFlag.requested = 0;
    gQuitFlag.signal = 0;
}

bool quitFlagSet() { return gQuitFlag.requested != 0; }
