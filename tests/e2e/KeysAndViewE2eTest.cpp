// End-to-end: the help key, taps shorter than a frame, the quit keys, the search prompt and a resized
// window, with real X key events on the real viewer.
#include <X11/keysym.h>

#include <string>

#include "e2e/E2eHarness.h"

namespace {

// Regions of the 640 x 480 window (top-left origin): where the help's key
// column stands, and the search prompt's line above the frame rate.
const int kHelpX = 0, kHelpY = 60, kHelpW = 140, kHelpH = 300;
const int kPromptX = 0, kPromptY = 408, kPromptW = 300, kPromptH = 22;
// Frames a move key is held for where it must not move the view: at 60
// frames a second the eye would fly a quarter of the root room's width.
const int kHoldFrames = 60;
// The camera matrix's lines and the frame rate's line.
const int kCameraX = 0, kCameraY = 80, kCameraW = 300, kCameraH = 40;
const int kFpsX = 0, kFpsY = 440, kFpsW = 120, kFpsH = 40;

class KeysAndViewE2eTest : public KelvaneE2eTest {
protected:
    // The tree's root holds "findme/" (with files, so its room looks
    // different) next to two other folders.
    void makeTree() {
        makeFolder("tree/findme");
        for (int i = 0; i < 12; ++i) makeFile("tree/findme/file" + std::to_string(i), "x");
        makeFolder("tree/other");
        makeFolder("tree/third");
    }
    void type(const char* keys) {
        for (const char* c = keys; *c; ++c) x_.tapKey(KeySym(*c));
    }
};

TEST_F(KeysAndViewE2eTest, F1AndHShowTheKeyHelpAndHideItAgain) {
    makeTree();
    const Window window = launchAndWaitForWindow();
    ASSERT_NE(window, 0u);
    x_.tapKey(XK_i);  // the camera lines share the help's place
    const Image before = settledCapture(window);
    const int quiet = before.countWhite(kHelpX, kHelpY, kHelpW, kHelpH);
    for (KeySym key : {XK_F1, XK_h}) {
        x_.tapKey(key);
        EXPECT_GT(settledCapture(window).countWhite(kHelpX, kHelpY, kHelpW, kHelpH), quiet + 300)
            << "no help after " << key;
        x_.tapKey(key);
        EXPECT_EQ(settledCapture(window).countWhite(kHelpX, kHelpY, kHelpW, kHelpH), quiet)
            << "help still shown after " << key;
    }
    EXPECT_TRUE(app_.running());
}

// Taps of 10 ms, far shorter than a frame under Xvfb, each flip the frame
// rate: 21 leave it off, 20 more leave it off still. A tap of I after them
// is the marker: once its change shows, every F before it has been taken.
TEST_F(KeysAndViewE2eTest, EveryShortTapOfFFlipsTheFrameRate) {
    makeTree();
    const Window window = launchAndWaitForWindow();
    ASSERT_NE(window, 0u);
    const Image start = settledCapture(window);
    ASSERT_GT(start.countWhite(kFpsX, kFpsY, kFpsW, kFpsH), 10) << "no frame rate at start";
    ASSERT_GT(start.countWhite(kCameraX, kCameraY, kCameraW, kCameraH), 30) << "no camera lines at start";
    auto tapF = [&](int count) {
        for (int i = 0; i < count; ++i) x_.quickTap(XK_f, 10);
    };

    tapF(21);
    x_.quickTap(XK_i, 10);
    Image after;
    ASSERT_TRUE(waitUntil(
        [&] { return (after = x_.capture(window)).countWhite(kCameraX, kCameraY, kCameraW, kCameraH) == 0; }, 60000))
        << "the tap of I was lost";
    EXPECT_EQ(after.countWhite(kFpsX, kFpsY, kFpsW, kFpsH), 0) << "21 taps of F left the frame rate shown";

    tapF(20);
    x_.quickTap(XK_i, 10);
    ASSERT_TRUE(waitUntil(
        [&] { return (after = x_.capture(window)).countWhite(kCameraX, kCameraY, kCameraW, kCameraH) > 30; }, 60000))
        << "the second tap of I was lost";
    EXPECT_EQ(after.countWhite(kFpsX, kFpsY, kFpsW, kFpsH), 0) << "20 taps of F changed the frame rate line";

    tapF(1);
    EXPECT_TRUE(waitUntil([&] { return x_.capture(window).countWhite(kFpsX, kFpsY, kFpsW, kFpsH) > 10; }, 60000))
        << "one more tap did not bring the frame rate back";
    EXPECT_TRUE(app_.running());
}

TEST_F(KeysAndViewE2eTest, EscAndCtrlQEndLikeClosingTheWindow) {
    makeTree();
    for (int way = 0; way < 2; ++way) {
        const Window window = launchAndWaitForWindow();
        ASSERT_NE(window, 0u);
        settledCapture(window);
        if (way == 0) {
            x_.tapKey(XK_Escape);
        } else {
            x_.pressKey(XK_Control_L);
            x_.tapKey(XK_q);
            x_.releaseKey(XK_Control_L);
        }
        EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 0) << (way ? "Ctrl+Q" : "Esc") << ": " << app_.standardError();
        ASSERT_TRUE(waitUntil([&] { return x_.waitForWindow("Kelvane", 0) == 0; }, kShowTimeoutMs));
    }
}

TEST_F(KeysAndViewE2eTest, TheSearchPromptTakesTheKeysAndEnterGoesToTheMatch) {
    makeTree();
    const Window window = launchAndWaitForWindow();
    ASSERT_NE(window, 0u);
    x_.tapKey(XK_i);
    x_.tapKey(XK_f);
    const Image start = settledCapture(window);
    ASSERT_EQ(start.countWhite(kPromptX, kPromptY, kPromptW, kPromptH), 0);

    x_.tapKey(XK_slash);
    type("find");
    const Image typed = settledCapture(window);
    EXPECT_GT(typed.countWhite(kPromptX, kPromptY, kPromptW, kPromptH), 30) << "no prompt";
    // W typed into the prompt does not fly: held over kHoldFrames frames
    // (flying, each would move the eye), the room part of the picture stays.
    x_.pressKey(XK_w);
    EXPECT_TRUE(x_.waitFrames(window, kHoldFrames));
    x_.releaseKey(XK_w);
    const Image afterW = settledCapture(window);
    EXPECT_LT(typed.countDifferent(afterW), 640 * 20) << "the view moved while typing";

    x_.tapKey(XK_BackSpace);  // "find" again
    x_.tapKey(XK_Return);
    EXPECT_GT(settledCapture(window).countDifferent(start), 640 * 480 / 4) << "Enter did not go to the match";

    // Esc closes the prompt and does not quit; the next Esc quits.
    x_.tapKey(XK_Escape);
    EXPECT_EQ(settledCapture(window).countWhite(kPromptX, kPromptY, kPromptW, kPromptH), 0);
    EXPECT_TRUE(app_.running());
    x_.tapKey(XK_Escape);
    EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 0) << app_.standardError();
}

// A resized window is filled from edge to edge in height, the picture
// centred and at the same scale (wider windows show more at the sides): the
// view and projection follow its size. Left at 640 x 480 the picture would
// stay in the bottom-left corner.
TEST_F(KeysAndViewE2eTest, AResizedWindowIsFilledAndCentred) {
    makeTree();
    const Window window = launchAndWaitForWindow();
    ASSERT_NE(window, 0u);
    x_.tapKey(XK_i);
    x_.tapKey(XK_f);
    const Image start = settledCapture(window);
    XResizeWindow(x_.display(), window, 960, 600);
    XSync(x_.display(), False);
    Image big;
    EXPECT_TRUE(waitUntil(
        [&] {
            big = x_.capture(window);
            return big.width == 960 && big.height == 600 && big.pixel(480, 3) != 0 && big.pixel(700, 300) != 0;
        },
        kShowTimeoutMs))
        << "the picture does not reach the top or the right";
    // The room's side walls stand symmetrically about the middle: the
    // first and last lit columns of the middle row are mirror images.
    int first = -1, last = -1;
    for (int x = 0; x < big.width; ++x)
        if (big.pixel(x, 300) != 0) {
            if (first < 0) first = x;
            last = x;
        }
    EXPECT_GT(first, 0) << "a 960 x 600 view is wider than the room: black at the sides";
    EXPECT_NEAR(first, big.width - 1 - last, 2);
    // At the same scale: the walls that span the 640 pixels of the first
    // window span 640 x 600 / 480 pixels of a window 600 high.
    EXPECT_NEAR(last - first + 1, 640 * 600 / 480, 6);

    XResizeWindow(x_.display(), window, 640, 480);
    XSync(x_.display(), False);
    EXPECT_TRUE(waitUntil([&] { return x_.capture(window).countDifferent(start) == 0; }, kShowTimeoutMs))
        << "back at 640 x 480 the picture is not the first one";
}

}  // namespace
