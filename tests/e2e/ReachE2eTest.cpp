// End-to-end: reaching deep folders with the new keys and a click only. The
// viewer runs with its room trace on (KELVANE_TRACE_ROOM), which prints the
// folder of the room holding the eye whenever it changes, so the test reads
// where the camera is from the program's own output.
#include <X11/keysym.h>

#include <cstdlib>
#include <string>

#include "e2e/E2eHarness.h"

namespace {

const int kDepth = 12;

class ReachE2eTest : public KelvaneE2eTest {
protected:
    // A chain world/d1/d2/.../d12, every folder with two files and one
    // subfolder, whose opening is the middle 0.4 of its floor.
    std::string makeChain() {
        std::string path = "world";
        for (int level = 1; level <= kDepth; ++level) {
            path += "/d" + std::to_string(level);
            makeFolder(path);
            makeFile(path + "/one.txt", "1");
            makeFile(path + "/two.txt", "22");
        }
        return folder() + "world/";
    }
    Window launchTracing(const std::string& root) {
        LaunchOptions options;
        options.args = {root};
        options.workingFolder = folder();
        options.display = xvfb_.display();
        options.environment = {{"KELVANE_TRACE_ROOM", "1"}};
        EXPECT_TRUE(app_.start(options));
        const Window window = x_.waitForWindow("Kelvane");
        EXPECT_NE(window, 0u) << "no window; stderr: " << app_.standardError();
        if (window) x_.focus(window);
        return window;
    }
    // The last room the trace has printed.
    std::string lastRoom() const {
        const std::string out = app_.standardOutput();
        const size_t end = out.rfind('\n');
        if (end == std::string::npos) return std::string();
        const size_t start = out.rfind("room: ", end);
        return start == std::string::npos ? std::string() : out.substr(start + 6, end - start - 6);
    }
    // Waits (a flight takes about a second) until the trace names `room`.
    bool reaches(const std::string& room) {
        return waitUntil([&] { return lastRoom() == room; }, 15000, 50);
    }
    static std::string chainFolder(const std::string& root, int depth) {
        std::string path = root;
        for (int level = 1; level <= depth; ++level) path += "d" + std::to_string(level) + "/";
        return path;
    }
};

}  // namespace

TEST_F(ReachE2eTest, AClickAndGGoTwelveLevelsDownAndUAndHomeComeBack) {
    const std::string root = makeChain();
    const Window window = launchTracing(root);
    ASSERT_NE(window, 0u);
    settledCapture(window);
    ASSERT_TRUE(reaches("-")) << "the start is above every room; out: " << app_.standardOutput();

    // The root's one opening covers the middle of the view from the start:
    // a click right and above the centre, inside it, flies into d1.
    int x = 0, y = 0, width = 0, height = 0;
    ASSERT_TRUE(x_.geometry(window, x, y, width, height));
    x_.moveMouse(x + width / 2 + 40, y + height / 2 - 30);
    sleepMs(200);
    x_.pressButton(1);
    sleepMs(100);
    x_.releaseButton(1);
    ASSERT_TRUE(reaches(chainFolder(root, 1))) << "out: " << app_.standardOutput();

    for (int depth = 2; depth <= kDepth; ++depth) {
        x_.tapKey(XK_g, 100);
        // Every level is checked, 3, 6 and 12 among them.
        ASSERT_TRUE(reaches(chainFolder(root, depth))) << "depth " << depth << "; out: " << app_.standardOutput();
    }

    x_.tapKey(XK_u, 100);
    EXPECT_TRUE(reaches(chainFolder(root, kDepth - 1))) << "out: " << app_.standardOutput();
    x_.tapKey(XK_u, 100);
    EXPECT_TRUE(reaches(chainFolder(root, kDepth - 2))) << "out: " << app_.standardOutput();
    x_.tapKey(XK_Home, 100);
    EXPECT_TRUE(reaches("-")) << "Home is the start, above every room; out: " << app_.standardOutput();

    x_.closeWindow(window);
    EXPECT_EQ(app_.waitExit(15000), 0);
}

TEST_F(ReachE2eTest, XShowsACrossAtTheMiddleOfTheViewAndNothingElseChanges) {
    makeFolder("world");  // an empty room: the middle is plain floor
    const Window window = launchTracing(folder() + "world");
    ASSERT_NE(window, 0u);
    x_.tapKey(XK_f);  // the frame rate line changes every frame
    const Image before = settledCapture(window);
    x_.tapKey(XK_x);
    sleepMs(300);
    const Image after = x_.capture(window);
    ASSERT_EQ(before.width, after.width);
    int insideCross = 0;
    int elsewhere = 0;
    for (int py = 0; py < before.height; ++py)
        for (int px = 0; px < before.width; ++px) {
            if (before.pixel(px, py) == after.pixel(px, py)) continue;
            const bool nearMiddle = std::abs(px - before.width / 2) <= 10 && std::abs(py - before.height / 2) <= 10;
            // The frame rate line, should the F tap have been lost on a busy machine.
            const bool rateLine = px < 160 && py >= before.height - 40;
            if (!rateLine) (nearMiddle ? insideCross : elsewhere) += 1;
        }
    EXPECT_GE(insideCross, 16) << "two 16-pixel lines cross at the middle";
    EXPECT_EQ(elsewhere, 0);

    x_.tapKey(XK_x);
    sleepMs(300);
    const Image again = x_.capture(window);
    int left = 0;
    for (int py = 0; py < before.height - 40; ++py)
        for (int px = 0; px < before.width; ++px) left += before.pixel(px, py) != again.pixel(px, py);
    EXPECT_EQ(left, 0) << "X again takes the cross away";
    x_.closeWindow(window);
    EXPECT_EQ(app_.waitExit(15000), 0);
}
