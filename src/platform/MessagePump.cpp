// MessagePump over SDL2: drains the event queue once per frame without
// waiting and reports keyboard and mouse events translated (whoever takes
// them never sees SDL), and holds the millisecond frame clock.
#include "platform/MessagePump.h"

#include <ctime>

#include "platform/EventTranslation.h"
#include "platform/GlWindow.h"
#include "platform/QuitRequest.h"

namespace {

// Window events looked at per poll; a close behind more than this many
// resizes and exposes is seen by the next frame's pump instead.
const int kPeekedWindowEvents = 256;
// Key and text events looked at per peek: more than a person types between
// two polls of a long frame.
const int kPeekedKeyEvents = 64;

// The window's own events: a close is reported to the caller as a quit (true
// here); a new size is kept for the frame loop, which fits its view to it,
// and reported.
bool handleWindowEvent(const SDL_WindowEvent& event, GlWindow& window, PlatformEvents& events) {
    if (event.event == SDL_WINDOWEVENT_CLOSE) return true;
    if (event.event == SDL_WINDOWEVENT_SIZE_CHANGED && event.data1 > 0 && event.data2 > 0) {
        window.resized(event.data1, event.data2);
        events.windowResized(event.data1, event.data2);
    }
    return false;
}

}  // namespace

int pumpMessages(GlWindow& window, PlatformEvents& events) {
    int result = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        window.countPumpedEvent();
        // A quit request (SIGINT, SIGTERM, the session ending) or a close of
        // the window ends the loop in order; the rest of the queue is still
        // handled.
        if (event.type == SDL_QUIT) {
            result = 2;
            continue;
        }
        InputEvent input;
        if (event.type == SDL_WINDOWEVENT) {
            if (handleWindowEvent(event.window, window, events)) result = 2;
        } else if (translateInputEvent(event, input)) {
            events.inputEvent(input);
        }
    }
    if (quitFlagSet()) result = 2;  // a signal, or a close seen while a frame ran
    return result;
}

bool waitForEvents(int timeoutMs) {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
    // A null event leaves what arrived in the queue.
    return SDL_WaitEventTimeout(nullptr, timeoutMs < 0 ? 0 : timeoutMs) == 1;
}

// Events stay queued for pumpMessages; only a look is taken here.
void pollQuitEvents() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_PumpEvents();
    SDL_Event events[kPeekedWindowEvents];
    if (SDL_PeepEvents(events, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) {
        requestQuit();
        return;
    }
    const int count = SDL_PeepEvents(events, kPeekedWindowEvents, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < count; ++i) {
        if (events[i].window.event == SDL_WINDOWEVENT_CLOSE) requestQuit();
    }
}

int peekQueuedKeys(InputEvent* out, int capacity) {
    if (!SDL_WasInit(SDL_INIT_EVENTS) || capacity <= 0) return 0;
    // Presses, releases, text being composed and typed text are neighbours
    // among SDL's event types, so one peek keeps their order.
    SDL_Event events[kPeekedKeyEvents];
    const int wanted = capacity < kPeekedKeyEvents ? capacity : kPeekedKeyEvents;
    const int queued = SDL_PeepEvents(events, wanted, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_TEXTINPUT);
    int count = 0;
    for (int i = 0; i < queued; ++i) {
        if (translateInputEvent(events[i], out[count])) ++count;
    }
    return count;
}

// A monotonic clock, cut to 32 bits so that it wraps like the counter the
// frame loop was written for.
uint32_t timeGetTime() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
    return uint32_t(ms);
}
