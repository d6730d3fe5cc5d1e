// PlatformState: everything the platform layer keeps between calls, in one
// process-wide struct. It is all zero at program start, which is the state
// the rest of the program expects before the window is made; tests put it
// back there with resetPlatformState.
#pragma once

struct SDL_Window;

struct PlatformState {
    // Recorded only once window creation has succeeded.
    int windowX = 0, windowY = 0;           // screen pixels, outer window's top-left
    int windowWidth = 0, windowHeight = 0;  // client size in pixels
    int fullScreen = 0;                     // 0 or 1
    // The window's place and size before setFullScreen covered the display.
    int windowedX = 0, windowedY = 0, windowedWidth = 0, windowedHeight = 0;

    SDL_Window* window = nullptr;  // null until created, and again after teardown
    void* glContext = nullptr;     // the window's SDL_GLContext
    bool videoStarted = false;     // the video subsystem was started by createGlWindow
    bool headless = false;         // SDL's offscreen driver: nothing shown
    bool messageBoxesOff = false;  // creation failures go to standard error only
    int cursorCounter = 0;         // display counter; the cursor is visible while >= 0
};

extern PlatformState platformState;

// Tears down the window if there is one, then puts every field back to its
// start value.
void resetPlatformState();
