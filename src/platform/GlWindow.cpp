// GlWindow over SDL2: a window, its OpenGL context, the buffer swap and the
// cursor. Creation runs as a fixed sequence of steps; a failing step
// reports its own text under the caption "Error" and returns 1.
#include "platform/GlWindow.h"

#include <GL/gl.h>

#include <cstdio>

#include <SDL.h>

#include <cstdint>

namespace {

// What the flags asked for, so the read-back can be judged.
struct Request {
    int doubleBuffer;
    int depthBits;
    int stencilBits;
};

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

GlWindow::~GlWindow() { destroy(); }

// Standard error always (there may be no display to show a box on), then a
// box when one can be shown. The SDL detail goes to standard error only.
void GlWindow::reportError(const char* text) const {
    const char* detail = SDL_GetError();
    if (detail && detail[0])
        std::fprintf(stderr, "Error: %s (%s)\n", text, detail);
    else
        std::fprintf(stderr, "Error: %s\n", text);
    std::fflush(stderr);
    if (!headless_ && !messageBoxesOff_) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Error", text, nullptr);
}

void GlWindow::setTitle(const char* title) {
    if (window_ && title) SDL_SetWindowTitle(window_, title);
}

const char* GlWindow::title() const { return window_ ? SDL_GetWindowTitle(window_) : ""; }

// The window itself covers the display, without a border, rather than
// asking the window manager for full screen: that works the same with any
// window manager and with none (a bare X server has nobody to ask). The
// window's place and size are kept for the way back.
void GlWindow::setFullScreen(bool on) {
    SDL_Window* window = window_;
    if (!window || fullScreen_ == on) return;
    if (on) {
        SDL_Rect bounds;
        const int display = SDL_GetWindowDisplayIndex(window);
        if (display < 0 || SDL_GetDisplayBounds(display, &bounds) != 0) return;
        SDL_GetWindowPosition(window, &windowedX_, &windowedY_);
        SDL_GetWindowSize(window, &windowedWidth_, &windowedHeight_);
        SDL_SetWindowBordered(window, SDL_FALSE);
        SDL_SetWindowPosition(window, bounds.x, bounds.y);
        SDL_SetWindowSize(window, bounds.w, bounds.h);
        SDL_RaiseWindow(window);
    } else {
        SDL_SetWindowBordered(window, SDL_TRUE);
        SDL_SetWindowSize(window, windowedWidth_, windowedHeight_);
        SDL_SetWindowPosition(window, windowedX_, windowedY_);
    }
    fullScreen_ = on;
}

void GlWindow::resized(int width, int height) {
    width_ = width;
    height_ = height;
}

int GlWindow::create(const char* title, unsigned flags, int x, int y, int width, int height) {
    flags &= 0xFFu;
    // One window at a time: a second call replaces the first instead of
    // leaking it and the video start-up that holds SDL to its driver.
    destroy();

    // Headless wins over an SDL_VIDEODRIVER the user may have set.
    if (headless_)
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    else
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);

    // Video start-up stands in for getting the module handle: nothing of the
    // window system is reachable without it.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        reportError("Was not able to get instance handle.");
        return 1;
    }
    if (!headless_ && !displayReached()) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_SetError("no display (DISPLAY is not set or cannot be opened)");
        reportError("Was not able to get instance handle.");
        return 1;
    }
    videoStarted_ = true;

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
    window_ = SDL_CreateWindow(title, x, y, width, height, windowFlags);
    if (!window_) {
        reportError("Could not create window.");
        destroy();
        return 1;
    }
    if ((flags & GLW_FULLSCREEN) && SDL_SetWindowDisplayMode(window_, &screenMode) != 0) {
        reportError("Wasn't able to change screen mode.");
        destroy();
        return 1;
    }

    glContext_ = SDL_GL_CreateContext(window_);
    if (!glContext_) {
        reportError("Wasn't able to create rendering context.");
        destroy();
        return 1;
    }
    if (SDL_GL_MakeCurrent(window_, glContext_) != 0) {
        reportError("Could not activate rendering context.");
        destroy();
        return 1;
    }

    // The portal drawing needs its depth and stencil bits; a driver that
    // quietly gave fewer has no usable format for us.
    const PixelFormat got = pixelFormat();
    if (got.depthBits < request.depthBits || got.stencilBits < request.stencilBits) {
        SDL_ClearError();
        reportError("Could not find a good pixel format.");
        destroy();
        return 1;
    }

    // The viewer relies on the stencil buffer starting at zero.
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);

    SDL_ShowWindow(window_);
    SDL_RaiseWindow(window_);

    width_ = width;
    height_ = height;
    x_ = x;
    y_ = y;
    fullScreen_ = (flags & GLW_FULLSCREEN) != 0;
    return 0;
}

// Every step runs whatever came before; SDL restores the desktop mode itself
// when a full-screen window goes away. Handles are cleared so that a second
// teardown finds nothing to release.
void GlWindow::destroy() {
    if (window_) SDL_GL_MakeCurrent(window_, nullptr);
    if (glContext_) SDL_GL_DeleteContext(glContext_);
    glContext_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
}

void GlWindow::swapBuffers() {
    if (window_) SDL_GL_SwapWindow(window_);
}

// Read from the current context; all zero without one.
PixelFormat GlWindow::pixelFormat() const {
    PixelFormat f;
    if (!glContext_ || SDL_GL_GetCurrentContext() != glContext_) return f;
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

// The close goes into the queue as the window system's own close would, so
// the program ends the same way from the same place.
void GlWindow::postClose() {
    if (!window_) return;
    SDL_Event event = {};
    event.type = SDL_WINDOWEVENT;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(window_);
    SDL_PushEvent(&event);
}

void GlWindow::warpCursor(int dx, int dy) {
    if (!window_) return;
    const int x = int(int16_t(dx)) + (width_ >> 1);
    const int y = int(int16_t(dy)) + (height_ >> 1);
    SDL_WarpMouseInWindow(window_, x, y);
}

// The system's cursor position less the window's, so that it is right even
// when no motion event has told SDL where the cursor is.
void GlWindow::readCursorPosition(int& x, int& y) const {
    int globalX = 0, globalY = 0;
    SDL_GetGlobalMouseState(&globalX, &globalY);
    int winX = 0, winY = 0;
    if (window_) SDL_GetWindowPosition(window_, &winX, &winY);
    x = globalX - winX;
    y = globalY - winY;
}

// The counter is ours; SDL only hears when visibility really changes.
void GlWindow::showCursor(bool show) {
    const bool wasVisible = cursorCounter_ >= 0;
    cursorCounter_ += show ? 1 : -1;
    const bool visible = cursorCounter_ >= 0;
    if (visible != wasVisible && SDL_WasInit(SDL_INIT_VIDEO)) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}
