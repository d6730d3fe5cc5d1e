// Hidden GL context shared by the GL tests of one process.
#include "support/GlContext.h"

#include "gl/GlState.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdlib>

namespace {
SDL_Window* gWindow = nullptr;
SDL_GLContext gContext = nullptr;
// The context's state cache, which lives as long as the process, like the
// context (each context made anew starts it knowing nothing).
GlState gGlState;
}  // namespace

GlState& hiddenGlState() { return gGlState; }

// The context is made once; every call makes it current again, because a
// test that creates and destroys the viewer's own window leaves no context
// current (or its own, now deleted) behind.
bool ensureHiddenGlContext() {
    if (gContext) return SDL_GL_MakeCurrent(gWindow, gContext) == 0;
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    gWindow = SDL_CreateWindow("kelvane-test", 0, 0, 640, 480, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!gWindow) return false;
    gContext = SDL_GL_CreateContext(gWindow);
    if (!gContext) {
        releaseHiddenGlContext();
        return false;
    }
    gGlState.forget();  // a new context
    if (SDL_GL_MakeCurrent(gWindow, gContext) != 0) return false;
    glViewport(0, 0, 640, 480);
    return true;
}

void releaseHiddenGlContext() {
    if (!gWindow) return;
    SDL_GL_MakeCurrent(gWindow, nullptr);
    if (gContext) SDL_GL_DeleteContext(gContext);
    SDL_DestroyWindow(gWindow);
    gContext = nullptr;
    gWindow = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

std::vector<uint8_t> readBackBuffer(int x, int y, int width, int height) {
    std::vector<uint8_t> out(size_t(width) * size_t(height) * 3);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(x, y, width, height, GL_RGB, GL_UNSIGNED_BYTE, out.data());
    return out;
}

uint32_t pixelAt(int x, int y) {
    std::vector<uint8_t> p = readBackBuffer(x, y, 1, 1);
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

std::vector<uint8_t> readStencil(int x, int y, int width, int height) {
    std::vector<uint8_t> out(size_t(width) * size_t(height));
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, out.data());
    return out;
}

// Tests share one context, so what an earlier test switched on (fog from the
// overlay, the stencil test from a room, a bound texture) is put back to
// OpenGL's own defaults here; no test depends on the order tests run in.
// (Resetting the stencil function and operation as well made LeakSanitizer's
// exit-time scan crash in the sanitizer build's overlay tests; the suite
// passes in shuffled order without it.)
void resetGlState() {
    // Through the viewer's state cache, after it has forgotten what an
    // earlier test left, so that it knows these defaults; the colour stays
    // unknown to it, as to a fresh viewer.
    GlState& gl = hiddenGlState();
    gl.forget();
    gl.apply(GlState::Pass{
        0, GlState::kFog | GlState::kTexture2D | GlState::kDepthTest | GlState::kStencilTest | GlState::kBlockArrays});
    glDisable(GL_BLEND);
    gl.bindTexture(0);
    glColor4f(1, 1, 1, 1);
    glDepthFunc(GL_LESS);
    while (glGetError() != GL_NO_ERROR) {}
}

void GlTest::SetUp() {
    ASSERT_TRUE(ensureHiddenGlContext()) << SDL_GetError();
    resetGlState();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
    glClearDepth(1.0);
    hiddenGlState().apply(GlState::Pass{GlState::kWriteMasks, GlState::kWriteMasks});
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}
