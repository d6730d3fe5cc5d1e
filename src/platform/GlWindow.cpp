// GlWindow over SDL2: the one window of the process, its OpenGL context and
// the buffer swap. Creation runs as a fixed sequence of steps; a failing step
// reports its own text under the caption "Error" and returns 1.
#include "platform/GlWindow.h"

#include <GL/gl.h>

#include <cstdio>

#include "platform/SdlWindow.h"

PlatformState platformState;

namespace {

// What the flags asked for, so the read-back can be judged.
struct Request {
    int doubleBuffer;
    int depthBits;
    int stencilBits;
};

// Standard error always (there may be no display to show a box on), then a
// box when one can be shown. The SDL detail goes to standard error only.
void reportError(const char* text) {
    const char* detail = SDL_GetError();
    if (detail && detail[0])
        std::fprintf(stderr, "Error: %s (%s)\n", text, detail);
    else
        std::fprintf(stderr, "Error: %s\n", text);
    std::fflush(stderr);
    if (!platformState.headless && !platformState.messageBoxesOff)
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text, nullptr);
}

// The pixel format request: colour is always 8 bits per channel (24 bits);
// depth, stencil and double buffering follow the flags; no accumulation
// buffer (SDL's reset leaves its sizes at 0).
Request requestAttributes(unsigned flags) {
    Request r;
    r.doubleBuffer = (flags & GLW_DOUBLEBUFFER) ? 1 : 0;
    r.depthBits = (flags & GLW_DEPTH) ? 16 : 0;
    r.stencilBits = (flags & GLW_STENCIL) ? 8 : 0;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, r.doubleBuffer);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, r.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, r.stencilBits);
    return r;
}

// The display mode for full screen: width x height must exist as such.
bool findScreenMode(int width, int height, SDL_DisplayMode& mode) {
    SDL_DisplayMode wanted = {SDL_PIXELFORMAT_RGB888, width, height, 0, nullptr};
    if (!SDL_GetClosestDisplayMode(0, &wanted, &mode)) return false;
    return mode.w == width && mode.h == height;
}

// SDL falls back to its offscreen or dummy driver when no display can be
// opened; the viewer would then run unseen forever. Those count only when the
// user asked for them by name.
bool displayReached() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    const bool invisible = SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0;
    if (!invisible) return true;
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    return asked && SDL_strcasestr(asked, driver) != nullptr;
}

}  // namespace

SDL_Window* sdlWindow() { return platformState.window; }

void setWindowTitle(const char* title) {
    if (platformState.window && title) SDL_SetWindowTitle(platformState.window, title);
}

const char* windowTitle() { return platformState.window ? SDL_GetWindowTitle(platformState.window) : ""; }

// The window itself covers the display, without a border, rather than
// asking the window manager for full screen: that works the same with any
// window manager and with none (a bare X server has nobody to ask). The
// window's place and size are kept for the way back.
void setFullScreen(bool on) {
    SDL_Window* window = platformState.window;
    if (!window || (platformState.fullScreen != 0) == on) return;
    if (on) {
        SDL_Rect bounds;
        const int display = SDL_GetWindowDisplayIndex(window);
        if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return;
        SDL_GetWindowPosition(window, &platformState.windowedX, &platformState.windowedY);
        SDL_GetWindowSize(window, &platformState.windowedWidth, &platformState.windowedHeight);
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
        SDL_SetWindowSize(window, bounds.w, bounds.h);
        SDL_RaiseWindow(window);
    } else {
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, platformState.windowedWidth, platformState.windowedHeight);
        SDL_SetWindowPosition(window, platformState.windowedX, platformState.windowedY);
    }
    platformState.fullScreen = on ? 1 : 0;
}

bool fullScreen() { return platformState.fullScreen != 0; }

void setHeadless(bool headless) { platformState.headless = headless; }
void setMessageBoxes(bool enabled) { platformState.messageBoxesOff = !enabled; }

void resetPlatformState() {
    destroyGlWindow();
    platformState = PlatformState();
}

int createGlWindow(const char* title, unsigned flags, int x, int y, int width, int height) {
    flags &= 0xFFu;
    // One window at a time: a second call replaces the first instead of
    // leaking it and the video start-up that holds SDL to its driver.
    destroyGlWindow();

    // Headless wins over an SDL_VIDEODRIVER the user may have set.
    if (platformState.headless)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    else
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);

    // Video start-up stands in for getting the module handle: nothing of the
    // window system is reachable without it.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        reportError("Was not able to get instance handle.");
        return 1;
    }
    if (!platformState.headless && !displayReached()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("no display (DISPLAY is not set or cannot be opened)");
        reportError("Was not able to get instance handle.");
        return 1;
    }
    platformState.videoStarted = true;

    const Request request = requestAttributes(flags);

    Uint32 windowFlags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    SDL_DisplayMode screenMode = {};
    if (flags & GLW_FULLSCREEN) {
        if (!findScreenMode(width, height, screenMode)) {
            reportError("Wasn't able to change screen mode.");
            return 1;
        }
        windowFlags |= SDL_WINDOW_FULLSCREEN;
    } else {
        windowFlags |= SDL_WINDOW_RESIZABLE;
    }

    // SDL takes the client size directly, so there is no outer rectangle to
    // compute; x, y place the window.
    platformState.window = SDL_CreateWindow(title, x, y, width, height, windowFlags);
    if (!platformState.window) {
        reportError("Could not create window.");
        destroyGlWindow();
        return 1;
    }
    if ((flags & GLW_FULLSCREEN) && SDL_SetWindowDisplayMode(platformState.window, &screenMode) != 0) {
        reportError("Wasn't able to change screen mode.");
        destroyGlWindow();
        return 1;
    }

    platformState.glContext = SDL_GL_CreateContext(platformState.window);
    if (!platformState.glContext) {
        reportError("Wasn't able to create rendering context.");
        destroyGlWindow();
        return 1;
    }
    if (SDL_GL_MakeCurrent(platformState.window, platformState.glContext) != 0) {
        reportError("Could not activate rendering context.");
        destroyGlWindow();
        return 1;
    }

    // The portal drawing needs its depth and stencil bits; a driver that
    // quietly gave fewer has no usable format for us.
    const PixelFormat got = currentPixelFormat();
    if (got.depthBits < request.depthBits || got.stencilBits < request.stencilBits) {
        SDL_ClearError();
        reportError("Could not find a good pixel format.");
        destroyGlWindow();
        return 1;
    }

    // The viewer relies on the stencil buffer starting at zero.
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);

    SDL_ShowWindow(platformState.window);
    SDL_RaiseWindow(platformState.window);

    platformState.windowWidth = width;
    platformState.windowHeight = height;
    platformState.windowX = x;
    platformState.windowY = y;
    platformState.fullScreen = (flags & GLW_FULLSCREEN) ? 1 : 0;
    return 0;
}

// Every step runs whatever came before; SDL restores the desktop mode itself
// when a full-screen window goes away. Handles are cleared so that a second
// teardown finds nothing to release.
void destroyGlWindow() {
    if (platformState.window) SDL_GL_MakeCurrent(platformState.window, nullptr);
    if (platformState.glContext) SDL_GL_DeleteContext(platformState.glContext);
    platformState.glContext = nullptr;
    if (platformState.window) SDL_DestroyWindow(platformState.window);
    platformState.window = nullptr;
    if (platformState.videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    platformState.videoStarted = false;
}

void swapBuffers() {
    if (platformState.window) SDL_GL_SwapWindow(platformState.window);
}

// Read from the current context; all zero without one.
PixelFormat currentPixelFormat() {
    PixelFormat f;
    if (!platformState.glContext || SDL_GL_GetCurrentContext() != platformState.glContext) return f;
    GLboolean doubleBuffer = GL_FALSE;
    glGetBooleanv(GL_DOUBLEBUFFER, &doubleBuffer);
    f.doubleBuffer = doubleBuffer ? 1 : 0;
    glGetIntegerv(GL_RED_BITS, &f.redBits);
    glGetIntegerv(GL_GREEN_BITS, &f.greenBits);
    glGetIntegerv(GL_BLUE_BITS, &f.blueBits);
    glGetIntegerv(GL_DEPTH_BITS, &f.depthBits);
    glGetIntegerv(GL_STENCIL_BITS, &f.stencilBits);
    GLint accum[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_ACCUM_RED_BITS, &accum[0]);
    glGetIntegerv(GL_ACCUM_GREEN_BITS, &accum[1]);
    glGetIntegerv(GL_ACCUM_BLUE_BITS, &accum[2]);
    glGetIntegerv(GL_ACCUM_ALPHA_BITS, &accum[3]);
    f.accumBits = accum[0] + accum[1] + accum[2] + accum[3];
    while (glGetError() != GL_NO_ERROR) {}
    return f;
}
