// The quit flag, its signal handlers and the rate-limited poller.
#include "platform/QuitRequest.h"

#include <signal.h>

#include <ctime>
#include <utility>

namespace {

// The flag is process-wide because a signal handler, a C callback with no
// argument, sets it; the poller and its interval live beside it, since
// every reader of the flag may run the poller. Nothing else is kept here.
volatile sig_atomic_t gQuitRequested = 0;
volatile sig_atomic_t gQuitSignal = 0;
std::function<void()> gPoller;  // the window layer's event check, when registered
// A poll pumps the window system's events. Forty a second keeps a key or a
// close within a small part of the time a quit may take (a tenth of a
// second between polls was a third of it) and still costs nothing next to
// listing folders.
const unsigned kDefaultPollIntervalMs = 25;
unsigned gPollIntervalMs = kDefaultPollIntervalMs;
long long gLastPollMs = -1;  // monotonic milliseconds; -1: never polled

void onQuitSignal(int signal) {
    gQuitSignal = signal;
    gQuitRequested = 1;
}

long long monotonicMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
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

int quitSignal() { return gQuitSignal; }

void requestQuit() { gQuitRequested = 1; }

void clearQuitRequest() {
    gQuitRequested = 0;
    gQuitSignal = 0;
}

bool quitFlagSet() { return gQuitRequested != 0; }

bool quitRequested() {
    if (gQuitRequested) return true;
    if (gPoller) {
        const long long now = monotonicMs();
        if (gLastPollMs < 0 || now - gLastPollMs >= (long long)gPollIntervalMs) {
            gLastPollMs = now;
            gPoller();
        }
    }
    return gQuitRequested != 0;
}

void setQuitPoller(std::function<void()> poller) {
    gPoller = std::move(poller);
    gLastPollMs = -1;
}

void setQuitPollInterval(unsigned milliseconds) { gPollIntervalMs = milliseconds; }
