// End-to-end: the window's size (--size, F11 full screen) and the viewer at
// rest, which draws nothing until something changes and then shows the
// picture it showed before the pause.
#include <string>

#include "e2e/E2eHarness.h"

// After the harness: Xlib's None would clash with gtest's.
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// Pauses tried while the scan's news may still change the picture; the
// fixture's scan ends within a few.
constexpr int kPauseAttempts = 10;

class WindowE2eTest : public KelvaneE2eTest {
protected:
    // How many times the viewer's trace has said it came to rest.
    int rests() const {
        const std::string out = app_.standardOutput();
        int count = 0;
        for (size_t at = out.find("rest\n"); at != std::string::npos; at = out.find("rest\n", at + 1))
            if (at == 0 || out[at - 1] == '\n') ++count;
        return count;
    }
    bool restsAgain(int before) {
        return waitUntil([&] { return rests() > before; }, kShowTimeoutMs);
    }
};

// At rest the frame-rate line shows the rate of the last frames drawn back
// to back, so a frame drawn after the pause (asked for as the window system
// asks for a repaint) is the same picture to the pixel, the rate line
// included. A key wakes the viewer by itself: its frames come unasked, and
// it comes to rest again after them.
TEST_F(WindowE2eTest, AfterAPauseThePictureIsTheOneBeforeItAndAKeyWakesTheViewer) {
    const Window window = launchTracingAndWaitForWindow({});
    ASSERT_NE(window, 0u);
    settledCapture(window);
    // While the background scan still reads (slowly under the sanitizers),
    // its news wakes the viewer with a new figure on the scan line: the
    // pause is tried again after each rest such news brought. A pause that
    // changes the picture by itself differs every time.
    int before = 0;
    Image atRest, after;
    for (int attempt = 0; attempt < kPauseAttempts; ++attempt) {
        ASSERT_TRUE(restsAgain(before)) << "the viewer never came to rest";
        before = rests();
        atRest = x_.capture(window);
        ASSERT_TRUE(x_.waitFrames(window, 2));
        after = x_.capture(window);
        if (after.countDifferent(atRest) == 0) break;
    }
    EXPECT_EQ(after.countDifferent(atRest), 0) << "the picture changed over the pause";

    // The press alone, nothing asked: the held key draws frame after frame.
    XTestFakeKeyEvent(x_.display(), XKeysymToKeycode(x_.display(), XK_w), True, 0);
    XSync(x_.display(), False);
    EXPECT_TRUE(x_.waitFrames(window, 5, false)) << "the held key drew no frames";
    x_.releaseKey(XK_w);
    ASSERT_TRUE(restsAgain(before)) << "the viewer did not come to rest after the key";
    EXPECT_GT(x_.capture(window).countDifferentOutsideRateLine(atRest), 0) << "W did not move the view";
    EXPECT_TRUE(app_.running());
}

// --size opens the window at that size; F11 fills the screen (the test
// server's is 1024 x 768) and the view with it, and F11 again brings the
// window back to its size and the picture back to the first one.
TEST_F(WindowE2eTest, SizeSetsTheWindowAndF11SwitchesFullScreen) {
    const Window window = launchTracingAndWaitForWindow({"--size", "800x600", folder() + "tree/"});
    ASSERT_NE(window, 0u);
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(x_.geometry(window, x, y, width, height));
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    x_.tapKey(XK_f);  // the rate line would differ between the pictures
    const Image start = settledCapture(window);
    ASSERT_EQ(start.width, 800);

    x_.tapKey(XK_F11);
    Image full;
    EXPECT_TRUE(waitUntil(
        [&] {
            full = x_.capture(window);
            return full.width == 1024 && full.height == 768 && full.pixel(512, 3) != 0;
        },
        kShowTimeoutMs))
        << "no full-screen picture; the window is " << full.width << " x " << full.height;

    x_.tapKey(XK_F11);
    EXPECT_TRUE(waitUntil(
        [&] {
            const Image back = x_.capture(window);
            return back.width == 800 && back.height == 600 && back.countDifferent(start) == 0;
        },
        kShowTimeoutMs))
        << "back from full screen the picture is not the first one";
    EXPECT_TRUE(app_.running());
}

}  // namespace
