// GlWindow on a real X display (a private Xvfb): double buffering and the
// screen-mode check, which SDL's offscreen driver cannot show.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "e2e/XvfbServer.h"
#include "platform/GlWindow.h"
#include "support/GlContext.h"

namespace {

class GlWindowX11Test : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL keeps the video driver it was started on, so whatever holds
        // the offscreen driver (the GL tests' context) must go before SDL
        // can reach the X display.
        releaseHiddenGlContext();
        ASSERT_TRUE(xvfb_.start()) << xvfb_.error();
        setenv("DISPLAY", xvfb_.display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        window.setHeadless(false);
        window.setMessageBoxes(false);  // a box would wait for a click nobody gives
    }
    void TearDown() override {
        window.destroy();
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    }
    XvfbServer xvfb_;
    GlWindow window;
};

TEST_F(GlWindowX11Test, ApplicationFlagsGiveTheViewersFormat) {
    ASSERT_EQ(window.create("Kelvane", 22, 0, 0, 640, 480), 0);
    const PixelFormat f = window.pixelFormat();
    EXPECT_EQ(f.doubleBuffer, 1);
    EXPECT_GE(f.depthBits, 16);
    EXPECT_EQ(f.stencilBits, 8);
    EXPECT_EQ(f.accumBits, 0);
    EXPECT_EQ(f.redBits, 8);
    EXPECT_EQ(f.greenBits, 8);
    EXPECT_EQ(f.blueBits, 8);
}

TEST_F(GlWindowX11Test, NoFlagsGiveASingleBufferWithoutDepthOrStencil) {
    ASSERT_EQ(window.create("Kelvane", 0, 0, 0, 640, 480), 0);
    const PixelFormat f = window.pixelFormat();
    EXPECT_EQ(f.doubleBuffer, 0);
    EXPECT_EQ(f.depthBits, 0);
    EXPECT_EQ(f.stencilBits, 0);
}

TEST_F(GlWindowX11Test, UnsupportedScreenModeFailsWithItsMessage) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(window.create("Kelvane", GLW_FULLSCREEN | 22u, 0, 0, 12345, 77), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: Wasn't able to change screen mode."), std::string::npos) << err;
    EXPECT_EQ(window.pixelFormat().depthBits, 0) << "no context may be left";
}

}  // namespace

namespace {

TEST_F(GlWindowX11Test, FullScreenInTheScreensOwnModeIsRecorded) {
    ASSERT_EQ(window.create("Kelvane", GLW_FULLSCREEN | 22u, 0, 0, 1024, 768), 0);
    EXPECT_EQ(window.fullScreen(), true);
    EXPECT_EQ(window.width(), 1024);
    EXPECT_EQ(window.height(), 768);
    EXPECT_EQ(window.pixelFormat().stencilBits, 8);
}

}  // namespace
