// End-to-end: flying through the world with real key presses. The camera
// starts above the root room looking down; W flies forward (down) at half a
// unit a second, through the root room and the opening below it into the
// child room, and the overlay then names the child's folder.
#include <X11/keysym.h>

#include <string>

#include "e2e/E2eHarness.h"

namespace {

// Rightmost lit column of the overlay's folder line (top left of the
// window), or -1 when the line is empty: a longer folder path reaches
// further right. Outside every room the line says how to get back in.
int folderLineEnd(const Image& image) {
    int end = -1;
    for (int y = 4; y < 24; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.countWhite(x, y, 1, 1)) end = std::max(end, x);
    return end;
}

// Dark pixels in the middle of the view, where the root room's floor is.
int darkInCentre(const Image& image) {
    int dark = 0;
    for (int y = 200; y < 280; ++y)
        for (int x = 280; x < 360; ++x) {
            const uint32_t p = image.pixel(x, y);
            dark += ((p >> 16) & 0xFF) < 8 && ((p >> 8) & 0xFF) < 8 && (p & 0xFF) < 8;
        }
    return dark;
}

class FlyThroughE2eTest : public KelvaneE2eTest {
protected:
    // One subfolder with enough files for a tall room: the opening is the
    // middle 40 % of the root floor, the child room spans z -1.8 to -2.8.
    void makeWorld() {
        makeFolder("world/child");
        for (int i = 0; i < 40; ++i) makeFile("world/child/f" + std::to_string(i));
    }
    // Holds `key` until the room trace names `room`; false when it did not.
    bool holdKeyInto(KeySym key, const std::string& room) {
        x_.pressKey(key);
        const bool reached = reaches(room);
        x_.releaseKey(key);
        return reached;
    }
};

TEST_F(FlyThroughE2eTest, HoldingWFliesDownIntoTheChildRoom) {
    makeWorld();
    const Window window = launchTracingAndWaitForWindow({folder() + "world"});
    ASSERT_NE(window, 0u);
    x_.tapKey(XK_f);  // fewer lit pixels to confuse the folder line
    const Image above = settledCapture(window);
    // Above every room the line names no folder but the way back in.
    const int outsideEnd = folderLineEnd(above);
    EXPECT_GT(outsideEnd, 0) << "the start position is above every room: the line says so";

    ASSERT_TRUE(holdKeyInto(XK_w, folder() + "world/")) << "out: " << app_.standardOutput();
    const int rootEnd = folderLineEnd(settledCapture(window));
    EXPECT_GT(rootEnd, 0) << "the root room's folder is named";
    EXPECT_NE(rootEnd, outsideEnd) << "the line still says the eye is outside";

    ASSERT_TRUE(holdKeyInto(XK_w, folder() + "world/child/")) << "out: " << app_.standardOutput();
    const int childEnd = folderLineEnd(settledCapture(window));
    // "child/" is six glyphs longer.
    EXPECT_GT(childEnd, rootEnd + 20) << "root line ends at " << rootEnd;

    x_.closeWindow(window);
    EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 0);
}

TEST_F(FlyThroughE2eTest, ReleasingBTakesTheFloorAwayAndBringsItBack) {
    makeFolder("world");  // no subfolders, no files: the centre is all floor
    const Window window = launchAndWaitForWindow({folder() + "world"});
    ASSERT_NE(window, 0u);
    const Image withFloor = settledCapture(window);
    EXPECT_EQ(darkInCentre(withFloor), 0);

    x_.tapKey(XK_b);
    const int floorless = darkInCentre(settledCapture(window));
    EXPECT_GT(floorless, 80 * 80 * 9 / 10) << "the floor is still drawn: " << floorless << " dark pixels";

    x_.tapKey(XK_b);
    EXPECT_EQ(darkInCentre(settledCapture(window)), 0) << "the floor is back";
    x_.closeWindow(window);
    EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 0);
}

// A missing texture ends start-up with 1 and no message, after the window
// was made; a missing font is no failure.
// Each missing data file is named in one line; the font is no failure, the
// first missing texture ends start-up.
TEST_F(FlyThroughE2eTest, MissingDataFilesAreNamedAndATextureEndsWithOne) {
    makeFolder("no-data");
    LaunchOptions options;
    options.workingFolder = folder();
    options.display = xvfb_.display();
    options.args = {folder() + "tree/"};
    options.environment = {{"KELVANE_DATA_DIR", folder() + "no-data"}};
    ASSERT_TRUE(app_.start(options));
    EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 1);
    EXPECT_EQ(app_.standardError(),
              "kelvane: font Font.txt: No such file or directory; the overlay stays empty\n"
              "kelvane: texture Texture4.TGA: No such file or directory\n");
}

}  // namespace
