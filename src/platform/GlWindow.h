// GlWindow: the one window of the process with its OpenGL context, over SDL2.
// A set of free functions over the process-wide PlatformState, which is zero
// at start, as the rest of the program expects of a platform layer.
#pragma once

#include "platform/PlatformState.h"

// Creation flags, one bit each in the low byte (higher bits are ignored).
enum GlWindowFlags : unsigned {
    GLW_FULLSCREEN = 1,
    GLW_DOUBLEBUFFER = 2,
    GLW_DEPTH = 4,     // 16 depth bits
    GLW_STENCIL = 16,  // 8 stencil bits
};

// The window's position, size and full-screen flag are recorded in
// platformState once creation has succeeded.

// What the context actually provides, read back after creation.
struct PixelFormat {
    int doubleBuffer = 0;
    int redBits = 0, greenBits = 0, blueBits = 0;
    int depthBits = 0, stencilBits = 0, accumBits = 0;
};

// 0 on success; 1 after the failure was reported (message box captioned
// "Error" where a display exists, and standard error always).
int createGlWindow(const char* title, unsigned flags, int x, int y, int width, int height);
void destroyGlWindow();
void swapBuffers();
// The window's title (UTF-8 or raw bytes as a folder's name gives them);
// nothing happens without a window. Callers set it only when it changes.
void setWindowTitle(const char* title);
// The window's title as the window system holds it ("" without a window).
const char* windowTitle();

// Full screen: the window covers its display at the display's own mode
// (no mode change), without a border; or back to the window as it was.
// Nothing happens without a window. The new size comes as a resize, which
// the pump records in platformState.
void setFullScreen(bool on);
bool fullScreen();

// Use SDL's offscreen driver: no display needed, nothing shown. For the
// screenshot mode and the tests' hidden context; call before createGlWindow.
void setHeadless(bool headless);
PixelFormat currentPixelFormat();

// Creation failures show a message box (which waits for its OK) unless
// turned off here; standard error always gets the message. Tests that make
// creation fail on a real display turn the boxes off.
void setMessageBoxes(bool enabled);
