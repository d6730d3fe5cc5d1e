// A hidden OpenGL context for GL tests: SDL's offscreen driver (no display
// needed), one 640 x 480 double-buffered context with 16 depth and 8 stencil
// bits, made once per test process and kept current.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// True when the context exists and is current.
bool ensureHiddenGlContext();

// RGB bytes of the back buffer (glReadPixels), bottom row first.
std::vector<uint8_t> readBackBuffer(int x = 0, int y = 0, int width = 640, int height = 480);
// One pixel of the back buffer as 0xRRGGBB; y counts from the bottom.
uint32_t pixelAt(int x, int y);
// Stencil values of the back buffer, bottom row first.
std::vector<uint8_t> readStencil(int x = 0, int y = 0, int width = 640, int height = 480);

// Base fixture: skips nothing; fails the test when no context can be made.
// Each test starts with identity matrices, a cleared colour, depth and
// stencil buffer, and the default GL state the viewer relies on.
class GlTest : public ::testing::Test {
protected:
    void SetUp() override;
};
