// MessagePump over SDL2: drains the event queue once per frame without
// waiting, hands keyboard and mouse events to the input layer, keeps the
// cursor on its recentring point, and holds the cursor primitives and the
// millisecond frame clock.
#include "platform/MessagePump.h"

#include <cstdlib>
#include <ctime>

#include "input/InputDevices.h"
#include "input/InputEvents.h"
#include "platform/GlWindow.h"
#include "platform/QuitRequest.h"
#include "platform/SdlWindow.h"

namespace {

int gCursorCounter = 0;  // visible while >= 0
// Window events looked at per poll; a close behind more than this many
// resizes and exposes is seen by the next frame's pump instead.
const int kPeekedWindowEvents = 256;

// The window's own events: the close box ends the process here, the way a
// window closed by its user ends this program.
void handleWindowEvent(const SDL_WindowEvent& event) {
    if (event.event == SDL_WINDOWEVENT_CLOSE) {
        destroyGlWindow();
        std::exit(0);
    }
}

}  // namespace

int pumpMessages() {
    int result = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        // A quit request (SIGINT, SIGTERM, the session ending) ends the loop
        // in order; the rest of the queue is still handled.
        if (event.type == SDL_QUIT) {
            result = 2;
            continue;
        }
        if (event.type == SDL_WINDOWEVENT)
            handleWindowEvent(event.window);
        else
            handleInputEvent(event);
    }
    pollInput();
    if (quitFlagSet()) result = 2;  // a signal, or a close seen while a frame ran
    if (recentreX != -1 && (cursorX != recentreX || cursorY != recentreY))
        warpCursor(recentreX - windowWidth / 2, recentreY - windowHeight / 2);
    return result;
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
    const int count = SDL_PeepEvents(events, kPeekedWindowEvents, SDL_PEEKEVENT, SDL_WINDOWEVENT,
                                     SDL_WINDOWEVENT);
    for (int i = 0; i < count; ++i) {
        if (events[i].window.event == SDL_WINDOWEVENT_CLOSE) requestQuit();
    }
}

void warpCursor(int dx, int dy) {
    SDL_Window* window = sdlWindow();
    if (!window) return;
    const int x = int(int16_t(dx)) + (windowWidth >> 1);
    const int y = int(int16_t(dy)) + (windowHeight >> 1);
    SDL_WarpMouseInWindow(window, x, y);
}

// The counter is ours; SDL only hears when visibility really changes.
void showCursor(bool show) {
    const bool wasVisible = gCursorCounter >= 0;
    gCursorCounter += show ? 1 : -1;
    const bool visible = gCursorCounter >= 0;
    if (visible != wasVisible && SDL_WasInit(SDL_INIT_VIDEO))
        SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

int cursorDisplayCount() { return gCursorCounter; }

// A monotonic clock, cut to 32 bits so that it wraps like the counter the
// frame loop was written for.
uint32_t timeGetTime() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = uint64_t(now.tv_sec) * 1000u + uint64_t(now.tv_nsec) / 1000000u;
    return uint32_t(ms);
}
