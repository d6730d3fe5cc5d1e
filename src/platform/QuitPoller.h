// QuitPoller: reads the quit flag (platform/QuitRequest.h) and, while it is
// clear, asks the window layer's event check now and then, so that a close
// request is seen even while a long first frame keeps the event loop from
// running. The application owns one and hands its check to the long work
// (the room building, the folder reads).
#pragma once

#include <functional>

class QuitPoller {
public:
    // A poll pumps the window system's events. Forty a second keeps a key or
    // a close within a small part of the time a quit may take (a tenth of a
    // second between polls was a third of it) and still costs nothing next
    // to listing folders.
    static constexpr unsigned kDefaultIntervalMs = 25;

    // The poll, or null for none. It calls requestQuit when it sees a quit.
    // It runs on the thread that calls quitRequested (the frame's thread),
    // with whatever state it captured.
    void setPoll(std::function<void()> poll);
    // Milliseconds between polls (tests set 0 to poll on every read).
    void setInterval(unsigned milliseconds) { intervalMs_ = milliseconds; }

    // The flag; when it is clear and a poll is set, the poll runs first if
    // the last one is at least the interval old.
    bool quitRequested();

private:
    std::function<void()> poll_;
    unsigned intervalMs_ = kDefaultIntervalMs;
    long long lastPollMs_ = -1;  // monotonic milliseconds; -1: never polled
};
