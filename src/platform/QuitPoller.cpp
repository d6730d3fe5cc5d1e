// The rate-limited poll in front of the quit flag.
#include "platform/QuitPoller.h"

#include <ctime>
#include <utility>

#include "platform/QuitRequest.h"

namespace {

long long monotonicMs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

void QuitPoller::setPoll(std::function<void()> poll) {
    poll_ = std::move(poll);
    // Makes a new poll due at the next read, however recently the old one ran.
    lastPollMs_ = -1;
}

bool QuitPoller::quitRequested() {
    if (quitFlagSet()) return true;
    if (poll_) {
        const long long now = monotonicMs();
        if (lastPollMs_ < 0 || now - lastPollMs_ >= (long long)intervalMs_) {
            // Stamped before the call, so the interval counts from a poll's start, not its end.
            lastPollMs_ = now;
            poll_();
        }
    }
    // Read again: the poll may just have set it.
    return quitFlagSet();
}
