// End-to-end: reaching deep folders with the new keys and a click only. The
// viewer runs with its room trace on (KELVANE_TRACE_ROOM), which prints the
// folder of the room holding the eye whenever it changes, so the test reads
// where the camera is from the program's own output.
#include <X11/keysym.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e/E2eHarness.h"

namespace {

const int kDepth = 12;

// The share of the picture lit by the room's blue walls and floor; with
// `sizeColours`, by anything bright, since the size layout frames each
// opening in its size's colour (yellows and reds) as wide as the opening's
// gap to its neighbours.
double litShare(const Image& image, bool sizeColours) {
    size_t lit = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint32_t p = image.pixel(x, y);
            const uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
            lit += sizeColours ? std::max({r, g, b}) > 64 : b > 64 && r < 32;
        }
    return image.width > 0 ? double(lit) / (double(image.width) * image.height) : 0.0;
}

class ReachE2eTest : public KelvaneE2eTest {
protected:
    // A chain world/d1/d2/.../d12, every folder with two files and
    // `siblings` subfolders. With one, its opening is the middle 0.4 of the
    // floor; with six (a 3 x 3 grid, each opening 0.4/3 of its room, so
    // depth 12 is 6e-11 units wide) the chain goes on through the fifth
    // listed, whose opening is the middle one. Returns the chain's folders
    // below the root, level by level ("d1/", "d1/d2/", ...).
    std::vector<std::string> makeChain(const std::string& root, int siblings) {
        makeFolder(root);
        std::vector<std::string> chain;
        std::string path = root;
        std::string relative;
        for (int level = 1; level <= kDepth; ++level) {
            for (int k = 0; k < siblings; ++k)
                makeFolder(path + "/d" + std::to_string(level) + "s" + std::to_string(k));
            std::string next = "d" + std::to_string(level) + "s0";
            if (siblings > 1) next = listedFolder(path, 4);
            path += "/" + next;
            relative += next + "/";
            chain.push_back(relative);
            makeFile(path + "/one.txt", "1");
            makeFile(path + "/two.txt", "22");
        }
        return chain;
    }
    // The index-th subfolder of `relative` in listing order, the order the
    // viewer's openings follow.
    std::string listedFolder(const std::string& relative, size_t index) const {
        std::vector<std::string> names;
        DIR* dir = ::opendir((folder() + relative).c_str());
        if (!dir) return std::string();
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (e->d_type == DT_DIR && name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
        return index < names.size() ? names[index] : std::string();
    }
    // A click (at dx, dy pixels from the middle of the view) into the
    // first level, G down to the twelfth, each level checked through the
    // trace, then U twice and Home; in the size layout with sizeLayout.
    void flyDownTheChain(int siblings, int dx, int dy, bool sizeLayout = false) {
        const std::string root = folder() + "world/";
        const std::vector<std::string> chain = makeChain("world", siblings);
        std::vector<std::string> args = {root};
        if (sizeLayout) args.insert(args.begin(), "--size-layout");
        const Window window = launchTracingAndWaitForWindow(args);
        ASSERT_NE(window, 0u);
        settledCapture(window);
        ASSERT_TRUE(reaches("-")) << "the start is above every room; out: " << app_.standardOutput();

        int x = 0, y = 0, width = 0, height = 0;
        ASSERT_TRUE(x_.geometry(window, x, y, width, height));
        x_.moveMouse(x + width / 2 + dx, y + height / 2 + dy);
        x_.pressButton(1);
        x_.releaseButton(1);
        ASSERT_TRUE(reaches(root + chain[0])) << "out: " << app_.standardOutput();

        for (int depth = 2; depth <= kDepth; ++depth) {
            x_.tapKey(XK_g);
            // Every level is checked, 3, 6 and 12 among them.
            ASSERT_TRUE(reaches(root + chain[size_t(depth) - 1]))
                << "depth " << depth << "; out: " << app_.standardOutput();
            // Looking down from under the top, the walls and the floor fill
            // the view: the room is there to be seen, not only named.
            if (depth == 3 || depth == 6 || depth == kDepth) {
                EXPECT_GT(litShare(settledCapture(window), sizeLayout), 0.75) << "depth " << depth;
            }
        }

        x_.tapKey(XK_u);
        EXPECT_TRUE(reaches(root + chain[kDepth - 2])) << "out: " << app_.standardOutput();
        x_.tapKey(XK_u);
        EXPECT_TRUE(reaches(root + chain[kDepth - 3])) << "out: " << app_.standardOutput();
        x_.tapKey(XK_Home);
        EXPECT_TRUE(reaches("-")) << "Home is the start, above every room; out: " << app_.standardOutput();

        x_.closeWindow(window);
        EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 0);
    }
};

}  // namespace

// The root's one opening covers the middle of the view from the start: a
// click right and above the centre, inside it, flies into the first level.
TEST_F(ReachE2eTest, AClickAndGGoTwelveLevelsDownAndUAndHomeComeBack) { flyDownTheChain(1, 40, -30); }

// Rooms a seventh of their parent's width: past depth 9 floats near 1 no
// longer tell their walls apart. The click goes to the middle opening.
TEST_F(ReachE2eTest, AClickAndGGoTwelveLevelsDownSixWideFoldersWhereFloatsRunShort) { flyDownTheChain(6, 0, 0); }

// The same in the size layout: each level's folder holds nearly all its
// bytes, so its opening covers most of the floor, the middle of the view
// included, next to the two small files' cells.
TEST_F(ReachE2eTest, AClickAndGGoTwelveLevelsDownAndUAndHomeComeBackInTheSizeLayout) {
    flyDownTheChain(1, 40, -30, true);
}

// From the start above the root, and after W has flown the eye down
// through a bare floor into the dark, U brings it back into the root.
TEST_F(ReachE2eTest, UFromOutsideEveryRoomFliesBackIntoOne) {
    makeFolder("world");  // no openings: the whole floor is bare
    makeFile("world/one.txt", "1");
    const std::string root = folder() + "world/";
    const Window window = launchTracingAndWaitForWindow({root});
    ASSERT_NE(window, 0u);
    settledCapture(window);
    ASSERT_TRUE(reaches("-")) << "the start is above every room; out: " << app_.standardOutput();
    x_.tapKey(XK_u);
    ASSERT_TRUE(reaches(root)) << "out: " << app_.standardOutput();

    x_.pressKey(XK_w);  // looking down: through the floor
    const bool out = reaches("-");
    x_.releaseKey(XK_w);
    ASSERT_TRUE(out) << "out: " << app_.standardOutput();
    x_.tapKey(XK_u);
    EXPECT_TRUE(reaches(root)) << "out: " << app_.standardOutput();
    x_.closeWindow(window);
    EXPECT_EQ(app_.waitExit(15000), 0);
}

TEST_F(ReachE2eTest, XShowsACrossAtTheMiddleOfTheViewAndNothingElseChanges) {
    makeFolder("world");  // an empty room: the middle is plain floor
    const Window window = launchTracingAndWaitForWindow({folder() + "world"});
    ASSERT_NE(window, 0u);
    x_.tapKey(XK_f);  // the frame rate line changes every frame
    const Image before = settledCapture(window);
    x_.tapKey(XK_x);
    const Image after = settledCapture(window);
    ASSERT_EQ(before.width, after.width);
    int insideCross = 0;
    int elsewhere = 0;
    for (int py = 0; py < before.height; ++py)
        for (int px = 0; px < before.width; ++px) {
            if (before.pixel(px, py) == after.pixel(px, py)) continue;
            const bool nearMiddle = std::abs(px - before.width / 2) <= 10 && std::abs(py - before.height / 2) <= 10;
            if (!Image::inRateLine(px, py, before.height)) (nearMiddle ? insideCross : elsewhere) += 1;
        }
    EXPECT_GE(insideCross, 16) << "two 16-pixel lines cross at the middle";
    EXPECT_EQ(elsewhere, 0);

    x_.tapKey(XK_x);
    const Image again = settledCapture(window);
    int left = 0;
    for (int py = 0; py < before.height - 40; ++py)
        for (int px = 0; px < before.width; ++px) left += before.pixel(px, py) != again.pixel(px, py);
    EXPECT_EQ(left, 0) << "X again takes the cross away";
    x_.closeWindow(window);
    EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 0);
}
