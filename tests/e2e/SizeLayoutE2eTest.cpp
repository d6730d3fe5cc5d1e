// End-to-end: the L key on the real viewer with real X key events. The
// picture turns into the size layout and back, the eye stays in its room
// all the while (the room trace prints no other room), taps far shorter
// than a frame are each taken, and the layout chosen is there in the next
// run through the settings file.
#include <X11/keysym.h>

#include <fstream>
#include <sstream>
#include <string>

#include "e2e/E2eHarness.h"

namespace {

// The camera matrix's lines at the top left of the 640 x 480 window, which
// I shows and hides: the marker that every tap before it was taken.
const int kCameraX = 0, kCameraY = 80, kCameraW = 300, kCameraH = 40;
// Pixels the layouts' pictures differ in at the least: the room's floor is
// re-tiled, so a good part of the view changes.
const int kLayoutChange = 5000;

std::string settingsText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++count;
    return count;
}

class SizeLayoutE2eTest : public KelvaneE2eTest {
protected:
    // "big/" holds most of the bytes, in files of unequal sizes, next to a
    // subfolder; its room looks different in the two layouts.
    void makeTree() {
        makeFolder("tree/big/inner");
        makeFile("tree/big/inner/deep.bin", std::string(40000, 'd'));
        makeFile("tree/big/large.bin", std::string(300000, 'l'));
        makeFile("tree/big/medium.bin", std::string(90000, 'm'));
        for (int i = 0; i < 6; ++i)
            makeFile("tree/big/small" + std::to_string(i) + ".txt", std::string(500u * unsigned(i + 1), 's'));
    }
    // Quick taps of L, then one of I as the marker: once the camera lines
    // have changed, every L before it has been taken. A tap of I brings
    // them back, and the settled picture is returned.
    Image tapLQuickly(Window window, int count) {
        const bool linesShown = x_.capture(window).countWhite(kCameraX, kCameraY, kCameraW, kCameraH) > 30;
        for (int i = 0; i < count; ++i) x_.quickTap(XK_l, 10);
        x_.quickTap(XK_i, 10);
        EXPECT_TRUE(waitUntil(
            [&] { return (x_.capture(window).countWhite(kCameraX, kCameraY, kCameraW, kCameraH) > 30) != linesShown; },
            kShowTimeoutMs))
            << "the tap of I was lost";
        x_.tapKey(XK_i);
        return settledCapture(window);
    }
};

}  // namespace

// Inside big/'s room (--goto), L re-tiles the floor and L again brings the
// grid back pixel for pixel; no room line comes between, so the eye never
// left the room. Then 5 taps of 10 ms leave the size layout on, 4 more
// leave it on still, and one more turns it off.
TEST_F(SizeLayoutE2eTest, LSwitchesTheLayoutInPlaceAndNoTapIsLost) {
    makeTree();
    const std::string root = folder() + "tree/";
    const Window window = launchTracingAndWaitForWindow({"--goto", "big", root});
    ASSERT_NE(window, 0u);
    const Image grid = settledCapture(window);
    ASSERT_TRUE(reaches(root + "big/")) << "out: " << app_.standardOutput();
    ASSERT_GT(grid.countWhite(kCameraX, kCameraY, kCameraW, kCameraH), 30) << "no camera lines at start";
    const size_t roomLines = countOf(app_.standardOutput(), "room: ");

    x_.tapKey(XK_l);
    const Image size = settledCapture(window);
    EXPECT_GT(size.countDifferentOutsideRateLine(grid), kLayoutChange) << "L did not change the picture";
    x_.tapKey(XK_l);
    EXPECT_EQ(settledCapture(window).countDifferentOutsideRateLine(grid), 0) << "the grid came back changed";
    EXPECT_EQ(countOf(app_.standardOutput(), "room: "), roomLines) << "out: " << app_.standardOutput();
    EXPECT_EQ(lastRoom(), root + "big/");

    EXPECT_EQ(tapLQuickly(window, 5).countDifferentOutsideRateLine(size), 0) << "5 taps did not end in the size layout";
    EXPECT_EQ(tapLQuickly(window, 4).countDifferentOutsideRateLine(size), 0) << "4 taps changed the layout";
    EXPECT_EQ(tapLQuickly(window, 1).countDifferentOutsideRateLine(grid), 0) << "one tap did not bring the grid back";
    EXPECT_EQ(countOf(app_.standardOutput(), "room: "), roomLines) << "out: " << app_.standardOutput();

    x_.closeWindow(window);
    EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 0);
}

// L's layout is written to the settings file on quit and the next run opens
// in it, showing the same picture; --size-layout wins for one run and is not
// written.
TEST_F(SizeLayoutE2eTest, TheLayoutChosenWithLIsTheNextRunsLayout) {
    makeTree();
    Window window = launchAndWaitForWindow();
    ASSERT_NE(window, 0u);
    const Image grid = settledCapture(window);
    x_.tapKey(XK_l);
    const Image size = settledCapture(window);
    ASSERT_GT(size.countDifferentOutsideRateLine(grid), kLayoutChange) << "L did not change the picture";
    x_.closeWindow(window);
    ASSERT_EQ(app_.waitExit(kShowTimeoutMs), 0) << app_.standardError();
    EXPECT_NE(settingsText(settingsFile()).find("size_layout = on\n"), std::string::npos)
        << settingsText(settingsFile());

    window = launchAndWaitForWindow();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(settledCapture(window).countDifferentOutsideRateLine(size), 0) << "the next run forgot L";
    x_.tapKey(XK_l);
    EXPECT_EQ(settledCapture(window).countDifferentOutsideRateLine(grid), 0);
    x_.closeWindow(window);
    ASSERT_EQ(app_.waitExit(kShowTimeoutMs), 0) << app_.standardError();
    EXPECT_NE(settingsText(settingsFile()).find("size_layout = off\n"), std::string::npos)
        << settingsText(settingsFile());

    window = launchAndWaitForWindow({"--size-layout", folder() + "tree/"});
    ASSERT_NE(window, 0u);
    EXPECT_EQ(settledCapture(window).countDifferentOutsideRateLine(size), 0) << "--size-layout did not start in it";
    x_.closeWindow(window);
    ASSERT_EQ(app_.waitExit(kShowTimeoutMs), 0) << app_.standardError();
    EXPECT_NE(settingsText(settingsFile()).find("size_layout = off\n"), std::string::npos) << "the option was written";
}
