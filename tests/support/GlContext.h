// A hidden OpenGL context for GL tests: SDL's offscreen driver (no display
// needed), one 640 x 480 double-buffered context with 16 depth and 8 stencil
// bits, made once per test process and made current again before each GL
// test (a test that makes the viewer's own window leaves it not current).
#pragma once

#include <gtest/gtest.h>

#include "gl/GlState.h"

#include <cstdint>
#include <vector>

// True when the context exists and is current; makes it current if another
// context (or none) was.
bool ensureHiddenGlContext();

// The GL state cache of the hidden context, for everything a test hands a
// GlState& to (scenes, fonts, texture loaders). It knows nothing after
// GlTest::SetUp, as a new viewer's cache knows nothing of its new context.
GlState& hiddenGlState();

// Destroys the context and gives up SDL's video subsystem, so that a test can
// start SDL on another video driver (a real X display); the next
// ensureHiddenGlContext makes a new one. GL names made before are gone.
void releaseHiddenGlContext();

// RGB bytes of the back buffer (glReadPixels), bottom row first.
std::vector<uint8_t> readBackBuffer(int x = 0, int y = 0, int width = 640, int height = 480);
// One pixel of the back buffer as 0xRRGGBB; y counts from the bottom.
uint32_t pixelAt(int x, int y);
// Stencil values of the back buffer, bottom row first.
std::vector<uint8_t> readStencil(int x = 0, int y = 0, int width = 640, int height = 480);

// Puts the capabilities, bindings and per-fragment state the viewer touches
// back to OpenGL's defaults on the current context.
void resetGlState();

// Base fixture: skips nothing; fails the test when no context can be made.
// Each test starts with identity matrices, a cleared colour, depth and
// stencil buffer, and OpenGL's default state (resetGlState), whatever the
// tests before it left.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
};
