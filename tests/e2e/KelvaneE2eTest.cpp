// End-to-end: the real viewer on a private Xvfb. How it ends (window manager
// close, SIGTERM, SIGINT, no display), its window, and the keys and mouse
// acting through real X events.
#include <X11/keysym.h>

#include <signal.h>

#include <cstdio>
#include <cstring>

#include "e2e/E2eHarness.h"
#include "support/ChildProcess.h"

namespace {

TEST_F(KelvaneE2eTest, WindowIs640By480AtTheOriginAndShowsTheRoom) {
    const Window window = launchAndWaitForWindow();
    ASSERT_NE(window, 0u);
    int x = -1, y = -1, width = 0, height = 0;
    ASSERT_TRUE(x_.geometry(window, x, y, width, height));
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    const Image image = settledCapture(window);
    ASSERT_EQ(image.width, 640);
    ASSERT_EQ(image.height, 480);
    // The overlay: camera heading near the top left, frame rate at the bottom.
    EXPECT_GT(image.countWhite(0, 80, 300, 40), 30);
    EXPECT_GT(image.countWhite(0, 440, 120, 40), 10);
}

TEST_F(KelvaneE2eTest, TitleNamesTheFolderUnderTheCamera) {
    makeFolder("tree/alpha/inner");
    // Above every room at the start: the title is the plain name; flying
    // down (W, the camera looks down) into the root room names it. Until
    // the help has been opened, the title ends saying how.
    Window window = launchAndWaitForWindow();
    ASSERT_NE(window, 0u);
    settledCapture(window);
    EXPECT_EQ(x_.title(window), "Kelvane - H for help");
    const std::string rootTitle = "Kelvane - " + folder() + "tree/";
    x_.pressKey(XK_w);
    const bool entered = waitUntil([&] { return x_.title(window) == rootTitle + " - H for help"; }, kShowTimeoutMs);
    x_.releaseKey(XK_w);
    EXPECT_TRUE(entered) << "title: " << x_.title(window) << ", expected " << rootTitle;
    x_.tapKey(XK_h);
    EXPECT_TRUE(waitUntil([&] { return x_.title(window) == rootTitle; }, kShowTimeoutMs)) << x_.title(window);
    x_.tapKey(XK_h);
    x_.closeWindow(window);
    EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 0) << app_.standardError();

    // Started inside a room below the root; the settings remember that
    // the help has been seen, so no hint any more.
    window = launchAndWaitForWindow({"--goto", "alpha/inner", folder() + "tree"});
    ASSERT_NE(window, 0u);
    const std::string innerTitle = "Kelvane - " + folder() + "tree/alpha/inner/";
    EXPECT_TRUE(waitUntil([&] { return x_.title(window) == innerTitle; }, kShowTimeoutMs))
        << "title: " << x_.title(window) << ", expected " << innerTitle;
    x_.closeWindow(window);
    EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 0) << app_.standardError();
}

TEST_F(KelvaneE2eTest, WindowManagerCloseEndsWithZero) {
    const Window window = launchAndWaitForWindow();
    ASSERT_NE(window, 0u);
    settledCapture(window);
    x_.closeWindow(window);
    EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 0) << app_.standardError();
}

TEST_F(KelvaneE2eTest, TerminationSignalsEndTheLoopWithZero) {
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        const Window window = launchAndWaitForWindow();
        ASSERT_NE(window, 0u);
        settledCapture(window);
        app_.sendSignal(signal);
        EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 0) << "signal " << signal << ": " << app_.standardError();
        // The next launch must not find the old window.
        ASSERT_TRUE(waitUntil([&] { return x_.waitForWindow("Kelvane", 0) == 0; }, kShowTimeoutMs));
    }
}

// Every way of quitting during a long first frame (--draw-all over /usr, its
// title saying what it reads while the frame runs) ends the process with 0
// from inside that frame, not after it: the background scan, which starts
// once the first frame is done, never runs.
TEST_F(KelvaneE2eTest, EveryQuitDuringALongFirstFrameEndsWithZero) {
    const char* const ways[] = {"Esc", "Ctrl+Q", "window close", "SIGTERM"};
    for (const char* way : ways) {
        SCOPED_TRACE(way);
        launch({"--draw-all", "/usr/"});
        const Window window = x_.waitForWindow("Kelvane", 20000);
        ASSERT_NE(window, 0u);
        // Only a frame still running shows its reading without a folder.
        ASSERT_TRUE(waitUntil([&] { return x_.title(window).rfind("Kelvane - reading:", 0) == 0; }, 60000))
            << x_.title(window);
        x_.focus(window);
        const std::string how(way);
        if (how == "Esc") {
            x_.tapKey(XK_Escape);
        } else if (how == "Ctrl+Q") {
            x_.pressKey(XK_Control_L);
            x_.tapKey(XK_q);
            x_.releaseKey(XK_Control_L);
        } else if (how == "window close") {
            x_.closeWindow(window);
        } else {
            app_.sendSignal(SIGTERM);
        }
        bool scanned = false;
        const pid_t pid = app_.pid();
        const bool ended = waitUntil(
            [&] {
                scanned = scanned || hasThreadNamed(pid, "kelvane-scan");
                return !app_.running();
            },
            60000, 5);
        ASSERT_TRUE(ended);
        EXPECT_FALSE(scanned) << "the first frame was finished before the quit took effect";
        EXPECT_EQ(app_.waitExit(0), 0) << app_.standardError();
        ASSERT_TRUE(waitUntil([&] { return x_.waitForWindow("Kelvane", 0) == 0; }, 10000));
    }
}

TEST_F(KelvaneE2eTest, NoDisplayEndsWithOneAndTheErrorMessage) {
    LaunchOptions options;
    options.workingFolder = folder();
    options.display = "";  // DISPLAY unset
    ASSERT_TRUE(app_.start(options));
    EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 1);
    const std::string err = app_.standardError();
    EXPECT_NE(err.find("Error: Was not able to get instance handle."), std::string::npos) << err;
}

TEST_F(KelvaneE2eTest, UnreachableDisplayEndsWithOne) {
    LaunchOptions options;
    options.workingFolder = folder();
    options.display = ":9999";  // nobody listens there
    ASSERT_TRUE(app_.start(options));
    EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 1);
    EXPECT_NE(app_.standardError().find("Error: "), std::string::npos) << app_.standardError();
}

TEST_F(KelvaneE2eTest, ReleasingIAndFHidesTheOverlayLines) {
    const Window window = launchAndWaitForWindow();
    ASSERT_NE(window, 0u);
    const Image before = settledCapture(window);
    ASSERT_GT(before.countWhite(0, 80, 300, 40), 30);
    ASSERT_GT(before.countWhite(0, 440, 120, 40), 10);

    x_.tapKey(XK_i);
    const Image after = settledCapture(window);
    EXPECT_EQ(after.countWhite(0, 80, 300, 40), 0) << "camera info still shown";
    EXPECT_GT(after.countWhite(0, 440, 120, 40), 10) << "frame rate must stay";

    x_.tapKey(XK_f);
    EXPECT_EQ(settledCapture(window).countWhite(0, 0, 640, 480), 0) << "overlay still drawn";
    x_.closeWindow(window);
    EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 0);
}

TEST_F(KelvaneE2eTest, HoldingWMovesTheView) {
    const Window window = launchAndWaitForWindow();
    ASSERT_NE(window, 0u);
    x_.tapKey(XK_i);  // the camera numbers would differ anyway; compare the room only
    x_.tapKey(XK_f);
    const Image before = settledCapture(window);
    x_.pressKey(XK_w);
    Image moved;
    EXPECT_TRUE(
        waitUntil([&] { return before.countDifferent(moved = x_.capture(window)) > 640 * 480 / 20; }, kShowTimeoutMs))
        << "held W, the view still differs from the start by only " << before.countDifferent(moved) << " pixels";
    x_.releaseKey(XK_w);
}

TEST_F(KelvaneE2eTest, MouseLookKeepsThePointerOnTheCentre) {
    const Window window = launchAndWaitForWindow();
    ASSERT_NE(window, 0u);
    settledCapture(window);
    x_.tapKey(XK_m);
    x_.moveMouse(100, 100);
    int px = 0, py = 0;
    EXPECT_TRUE(waitUntil([&] { return x_.pointer(px, py) && px == 320 && py == 240; }, kShowTimeoutMs))
        << "pointer at " << px << ", " << py;

    // Mouse look off again: the pointer stays where it is put, through the
    // frames that have seen it move.
    x_.tapKey(XK_m);
    x_.moveMouse(100, 100);
    ASSERT_TRUE(x_.pointer(px, py));
    EXPECT_EQ(px, 100);
    EXPECT_EQ(py, 100);
}

}  // namespace

namespace {

// After one mouse motion under mouse look the view turns, then comes to
// rest: the recentring must not be read back as motion of its own.
TEST_F(KelvaneE2eTest, MouseLookTurnsOnceAndComesToRest) {
    const Window window = launchAndWaitForWindow();
    ASSERT_NE(window, 0u);
    x_.tapKey(XK_i);
    x_.tapKey(XK_f);
    settledCapture(window);
    x_.tapKey(XK_m);
    // Turning mouse look on recentres the pointer; that alone turns nothing
    // for long: the picture settles.
    const Image before = settledCapture(window);
    x_.moveMouse(420, 240);
    // The turn dies away and the picture settles (settledCapture fails the
    // test when it keeps turning), then stays through as many frames again.
    const Image turned = settledCapture(window);
    ASSERT_TRUE(x_.waitFrames(window, kSettleFrames));
    const Image rest = x_.capture(window);
    EXPECT_GT(before.countDifferent(turned), 640 * 480 / 20) << "the motion did not turn the view";
    EXPECT_EQ(turned.countDifferent(rest), 0) << "the view keeps turning";
}

}  // namespace

namespace {

// The screenshot mode draws with SDL's offscreen driver: no display at all.
TEST_F(KelvaneE2eTest, ScreenshotNeedsNoDisplay) {
    LaunchOptions options;
    options.workingFolder = folder();
    options.display = "";
    options.args = {"--screenshot", "shot.png", "--frames", "2", folder() + "tree"};
    ASSERT_TRUE(app_.start(options));
    ASSERT_EQ(app_.waitExit(kShowTimeoutMs), 0) << app_.standardError();

    std::FILE* f = std::fopen((folder() + "shot.png").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    unsigned char head[24] = {};
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    ASSERT_EQ(got, sizeof head);
    const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(std::memcmp(head, signature, 8), 0);
    EXPECT_EQ(std::memcmp(head + 12, "IHDR", 4), 0);
    const auto be32 = [&](int at) {
        return (unsigned(head[at]) << 24) | (unsigned(head[at + 1]) << 16) | (unsigned(head[at + 2]) << 8) |
               head[at + 3];
    };
    EXPECT_EQ(be32(16), 640u);
    EXPECT_EQ(be32(20), 480u);
}

TEST_F(KelvaneE2eTest, UnknownOptionGivesAHintAndTwo) {
    LaunchOptions options;
    options.workingFolder = folder();
    options.display = xvfb_.display();
    options.args = {"--fly-faster"};
    ASSERT_TRUE(app_.start(options));
    EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 2);
    EXPECT_NE(app_.standardError().find("Try 'kelvane --help'"), std::string::npos) << app_.standardError();
    EXPECT_EQ(x_.waitForWindow("Kelvane", 0), 0u) << "no window for a usage error";
}

}  // namespace
