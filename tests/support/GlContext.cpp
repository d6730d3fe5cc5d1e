// Hidden GL context shared by the GL tests of one process.
#include "support/GlContext.h"

#include <GL/gl.h>
#include <SDL.h>

#include <cstdlib>

namespace {
SDL_Window* gWindow = nullptr;
SDL_GLContext gContext = nullptr;
}  // namespace

bool ensureHiddenGlContext() {
    if (gContext) return true;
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
    if (!gContext) return false;
    SDL_GL_MakeCurrent(gWindow, gContext);
    glViewport(0, 0, 640, 480);
    return true;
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

void GlTest::SetUp() {
    ASSERT_TRUE(ensureHiddenGlContext()) << SDL_GetError();
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(0, 0, 0, 0);
    glClearStencil(0);
    glClearDepth(1.0);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}
