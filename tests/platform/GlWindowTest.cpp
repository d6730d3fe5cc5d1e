// GlWindow: the pixel format the flags give, the stencil starting at zero,
// and the recorded window geometry. Each test makes the process's one window
// through SDL's offscreen driver (ctest runs every test in its own process).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include "input/InputDevices.h"
#include "platform/GlWindow.h"

namespace {

class GlWindowTest : public ::testing::Test {
protected:
    void SetUp() override { window.setHeadless(true); }
    GlWindow window;  // gone with the test
};

TEST_F(GlWindowTest, ApplicationFlagsGiveDoubleBufferDepthAndStencil) {
    ASSERT_EQ(window.create("Kelvane", 22, 0, 0, 640, 480), 0);
    const PixelFormat f = window.pixelFormat();
    // The offscreen driver draws into single-buffered surfaces whatever is
    // asked; the double buffer is checked on a real display (GlWindowX11Test).
    EXPECT_GE(f.depthBits, 16);
    EXPECT_EQ(f.stencilBits, 8);
    EXPECT_EQ(f.accumBits, 0);
    EXPECT_EQ(f.redBits + f.greenBits + f.blueBits, 24);

    EXPECT_EQ(window.x(), 0);
    EXPECT_EQ(window.y(), 0);
    EXPECT_EQ(window.width(), 640);
    EXPECT_EQ(window.height(), 480);
    EXPECT_EQ(window.fullScreen(), false);

    // The viewport is the client area from the first frame on.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
}

TEST_F(GlWindowTest, NoFlagsGiveSingleBufferWithoutDepthOrStencil) {
    ASSERT_EQ(window.create("Kelvane", 0, 0, 0, 320, 200), 0);
    const PixelFormat f = window.pixelFormat();
    EXPECT_EQ(f.doubleBuffer, 0);
    EXPECT_EQ(f.depthBits, 0);
    EXPECT_EQ(f.stencilBits, 0);
    EXPECT_EQ(window.width(), 320);
    EXPECT_EQ(window.height(), 200);
}

TEST_F(GlWindowTest, HigherFlagBitsAreIgnored) {
    ASSERT_EQ(window.create("Kelvane", 0x100u | 22u, 0, 0, 640, 480), 0);
    EXPECT_EQ(window.fullScreen(), false);
    EXPECT_EQ(window.pixelFormat().stencilBits, 8);
}

TEST_F(GlWindowTest, StencilStartsAtZero) {
    ASSERT_EQ(window.create("Kelvane", 22, 0, 0, 640, 480), 0);
    std::vector<unsigned char> stencil(640 * 480, 0xFF);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, 640, 480, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, stencil.data());
    size_t nonZero = 0;
    for (unsigned char s : stencil) nonZero += s != 0;
    EXPECT_EQ(nonZero, 0u);
}

// Input is set up on the window once it is made: nothing held from before
// counts, and recentring starts off.
TEST_F(GlWindowTest, InputSetsUpOnTheCreatedWindow) {
    InputState input;
    input.keyState[KEY_W] = 0x80;
    input.mouseButtons = 1;
    ASSERT_EQ(window.create("Kelvane", 22, 0, 0, 640, 480), 0);
    ASSERT_EQ(setupLL(input, window), 0);
    EXPECT_TRUE(input.ready);
    EXPECT_EQ(input.keyState[KEY_W], 0);
    EXPECT_EQ(input.mouseButtons, 0);
    EXPECT_EQ(input.recentreX, -1);
    EXPECT_EQ(input.recentreY, -1);
}

TEST_F(GlWindowTest, SwapWithoutWindowIsHarmless) {
    window.swapBuffers();
    window.destroy();
    SUCCEED();
}

}  // namespace
