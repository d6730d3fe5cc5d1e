// GlWindow: a window with its OpenGL context, over SDL2, and what the
// platform layer keeps about it between calls (its place and size, the
// cursor's display counter, the events pumped). The application makes one
// and passes it to whatever needs the window; nothing here is process-wide.
#pragma once

struct SDL_Window;

// Creation flags, one bit each in the low byte (higher bits are ignored).
enum GlWindowFlags : unsigned {
    GLW_FULLSCREEN = 1,
    GLW_DOUBLEBUFFER = 2,
    GLW_DEPTH = 4,     // 16 depth bits
    GLW_STENCIL = 16,  // 8 stencil bits
};

// What the context actually provides, read back after creation.
struct PixelFormat {
    int doubleBuffer = 0;
    int redBits = 0, greenBits = 0, blueBits = 0;
    int depthBits = 0, stencilBits = 0, accumBits = 0;
};

class GlWindow {
public:
    GlWindow() = default;
    // Tears the window down if there is one.
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    // 0 on success; 1 after the failure was reported (message box captioned
    // "Error" where a display exists, and standard error always). One window
    // at a time: a second call replaces the first. The position, size and
    // full-screen flag are recorded once creation has succeeded.
    int create(const char* title, unsigned flags, int x, int y, int width, int height);
    // Releases the context, the window and the video start-up; a second
    // call finds nothing to release. The recorded geometry stays.
    void destroy();
    bool exists() const { return window_ != nullptr; }
    void swapBuffers();

    // The window's title (UTF-8 or raw bytes as a folder's name gives them);
    // nothing happens without a window. Callers set it only when it changes.
    void setTitle(const char* title);
    // The window's title as the window system holds it ("" without a window).
    const char* title() const;

    // Full screen: the window covers its display at the display's own mode
    // (no mode change), without a border; or back to the window as it was.
    // Nothing happens without a window. The new size comes as a resize,
    // which the pump records here.
    void setFullScreen(bool on);
    bool fullScreen() const { return fullScreen_; }

    // Use SDL's offscreen driver: no display needed, nothing shown. For the
    // screenshot mode and the tests' hidden context; call before create.
    void setHeadless(bool headless) { headless_ = headless; }
    // Creation failures show a message box (which waits for its OK) unless
    // turned off here; standard error always gets the message. Tests that
    // make creation fail on a real display turn the boxes off.
    void setMessageBoxes(bool enabled) { messageBoxesOff_ = !enabled; }
    // Read from the current context; all zero unless this window's context
    // is current.
    PixelFormat pixelFormat() const;

    // Screen pixels: the outer window's top-left as created, and the client
    // size, kept up to date by the pump (0 before creation).
    int x() const { return x_; }
    int y() const { return y_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The client size before setFullScreen covered the display (0 before).
    int windowedWidth() const { return windowedWidth_; }
    int windowedHeight() const { return windowedHeight_; }
    // The client area has a new size: the pump's record of a resize (tests
    // give a size to a window they never create).
    void resized(int width, int height);

    // Puts the cursor at (dx, dy) from the window's centre; dx, dy are taken
    // as signed 16-bit values. Nothing without a window.
    void warpCursor(int dx, int dy);
    // The cursor in window client pixels, from the system's cursor position
    // and the window's (the screen origin without a window).
    void readCursorPosition(int& x, int& y) const;
    // Display counter semantics: each hide lowers the counter, each show
    // raises it, and the cursor is visible while it is not negative.
    void showCursor(bool show);
    int cursorDisplayCount() const { return cursorCounter_; }  // starts at 0 (visible)

    // Asks for the window to close as its close box does: the next pump (or
    // the quit poller during a long frame) reports it as a quit. Nothing
    // without a window.
    void postClose();

    // Window-system events the pumps have handled since the window object
    // was made (input, the window's own, quit requests): a frame loop
    // compares two readings to know whether anything came in between.
    unsigned long eventsPumped() const { return eventsPumped_; }
    void countPumpedEvent() { ++eventsPumped_; }

    // The SDL handle, for the platform layer only (null until created, and
    // again after teardown).
    SDL_Window* sdlWindow() const { return window_; }

private:
    void reportError(const char* text) const;

    int x_ = 0, y_ = 0;
    int width_ = 0, height_ = 0;
    bool fullScreen_ = false;
    // The window's place and size before setFullScreen covered the display.
    int windowedX_ = 0, windowedY_ = 0, windowedWidth_ = 0, windowedHeight_ = 0;

    SDL_Window* window_ = nullptr;
    void* glContext_ = nullptr;     // the window's SDL_GLContext
    bool videoStarted_ = false;     // the video subsystem was started by create
    bool headless_ = false;         // SDL's offscreen driver: nothing shown
    bool messageBoxesOff_ = false;  // creation failures go to standard error only
    int cursorCounter_ = 0;         // display counter; the cursor is visible while >= 0
    unsigned long eventsPumped_ = 0;
};
