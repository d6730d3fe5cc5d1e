// End-to-end: names on every opening of the start view however long the
// folder names, and the speed mode V in rooms far narrower than tall, with
// real X key events on the real viewer. Where the eye is comes from the
// viewer's own eye trace (KELVANE_TRACE_EYE): its offsets in the room
// holding it and that room's width.
#include <X11/keysym.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/E2eHarness.h"

namespace {

// A name's dark backing: 0.05, 0.05, 0.1 of full scale.
const uint32_t kBacking = 0x0D0D1A;

// The eye as the trace last printed it.
struct EyeLine {
    bool found = false;
    double dx = 0, dy = 0, dz = 0, width = 0;
    std::string room;
};

EyeLine lastEye(const std::string& out) {
    EyeLine eye;
    const size_t end = out.rfind('\n');
    if (end == std::string::npos) return eye;
    const size_t start = out.rfind("eye: ", end);
    if (start == std::string::npos) return eye;
    const std::string line = out.substr(start, end - start);
    int used = 0;
    if (std::sscanf(line.c_str(), "eye: %lf %lf %lf %lf %n", &eye.dx, &eye.dy, &eye.dz, &eye.width, &used) != 4)
        return eye;
    eye.room = line.substr(size_t(used));
    eye.found = true;
    return eye;
}

// Groups of touching label pixels (the text's white or the backing's dark
// blue, 8-connected) with at least minPixels: one per name shown.
std::vector<int> labelGroups(const Image& image, int minPixels) {
    auto isLabel = [&](int x, int y) {
        const uint32_t p = image.pixel(x, y);
        return p == kBacking || p == 0xFFFFFFu;
    };
    std::vector<char> seen(size_t(image.width) * size_t(image.height), 0);
    std::vector<int> sizes;
    std::vector<std::pair<int, int>> stack;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            if (seen[size_t(y) * size_t(image.width) + size_t(x)] || !isLabel(x, y)) continue;
            int size = 0;
            stack.assign(1, {x, y});
            seen[size_t(y) * size_t(image.width) + size_t(x)] = 1;
            while (!stack.empty()) {
                const auto [px, py] = stack.back();
                stack.pop_back();
                ++size;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = px + dx, ny = py + dy;
                        if (nx < 0 || ny < 0 || nx >= image.width || ny >= image.height) continue;
                        char& s = seen[size_t(ny) * size_t(image.width) + size_t(nx)];
                        if (s || !isLabel(nx, ny)) continue;
                        s = 1;
                        stack.push_back({nx, ny});
                    }
            }
            if (size >= minPixels) sizes.push_back(size);
        }
    return sizes;
}

class NeverLostE2eTest : public KelvaneE2eTest {
protected:
    // A chain `levels` deep below root, each level with `siblings`
    // subfolders (the chain goes on through the first) and one file, so
    // each room is one layer of blocks (0.2) tall however narrow. Returns
    // the deepest folder relative to root.
    std::string makeChain(const std::string& root, int levels, int siblings) {
        std::string relative;
        for (int level = 0; level < levels; ++level) {
            for (int k = 0; k < siblings; ++k)
                makeFolder(root + "/" + relative + "d" + std::to_string(level) + "s" + std::to_string(k));
            relative += "d" + std::to_string(level) + "s0/";
            makeFile(root + "/" + relative + "one.txt", "1");
        }
        return relative;
    }

    // With V on, W held for two seconds in the room of `relative` below
    // root (entered with --goto, looking down): how far the eye went, in
    // the room's widths; the room's width and height over width through
    // the out-parameters.
    double widthsFlownInTwoSeconds(const std::string& root, const std::string& relative, double& width) {
        launch({"--goto", relative, folder() + root}, {{"KELVANE_TRACE_EYE", "1"}});
        const Window window = x_.waitForWindow("Kelvane", kShowTimeoutMs);
        EXPECT_NE(window, 0u) << app_.standardError();
        if (!window) return -1;
        x_.focus(window);
        settledCapture(window);
        x_.tapKey(XK_v);
        const EyeLine before = lastEye(app_.standardOutput());
        EXPECT_TRUE(before.found) << app_.standardOutput();
        EXPECT_EQ(before.room, folder() + root + "/" + relative);
        x_.holdKey(XK_w, 2000);
        const EyeLine after = lastEye(app_.standardOutput());
        EXPECT_EQ(after.room, before.room) << "the eye left the room";
        x_.closeWindow(window);
        EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 0) << app_.standardError();
        width = before.width;
        return before.width > 0 ? (before.dz - after.dz) / before.width : -1;
    }
};

}  // namespace

// Folder names of 40 characters, far wider than their openings: every
// opening of the start view carries its name, shortened, on its backing.
TEST_F(NeverLostE2eTest, EveryOpeningOfTheStartViewCarriesAFortyCharacterName) {
    const int kFolders = 6;
    for (int k = 0; k < kFolders; ++k) {
        const std::string name = std::string(1, char('a' + k)) + std::string(38, char('m' + k)) + "z";
        ASSERT_EQ(name.size(), 40u);
        makeFolder("long/" + name);
    }
    const Window window = launchAndWaitForWindow({folder() + "long"});
    ASSERT_NE(window, 0u);
    const Image plain = settledCapture(window);
    ASSERT_TRUE(labelGroups(plain, 30).empty()) << "label colours before N";
    x_.tapKey(XK_n);
    const Image named = settledCapture(window);
    // A shortened name ("ab...z") on its backing is well over 100 pixels.
    const std::vector<int> groups = labelGroups(named, 100);
    EXPECT_EQ(int(groups.size()), kFolders) << "one name on each opening";
    x_.closeWindow(window);
    EXPECT_EQ(app_.waitExit(kShowTimeoutMs), 0);
}

// A room about a millionth of a unit wide (seven levels of 3 x 3 openings
// below the 2-unit root) and 0.2 tall: two seconds of W cover between a
// quarter and the whole of its width, neither crawling nor overshooting.
TEST_F(NeverLostE2eTest, VInARoomAMillionthWideCrossesPartOfItInTwoSeconds) {
    const std::string deep = makeChain("tiny", 7, 6);
    double width = 0;
    const double flown = widthsFlownInTwoSeconds("tiny", deep, width);
    EXPECT_GT(width, 5e-7);
    EXPECT_LT(width, 2e-6);
    EXPECT_GE(flown, 0.25);
    EXPECT_LE(flown, 1.0);
}

// A room a thousand times taller than wide (ten levels of single openings:
// 2.1e-4 wide, 0.2 tall).
TEST_F(NeverLostE2eTest, VInARoomAThousandTimesTallerThanWideCrossesPartOfItInTwoSeconds) {
    const std::string deep = makeChain("tall", 10, 1);
    double width = 0;
    const double flown = widthsFlownInTwoSeconds("tall", deep, width);
    EXPECT_GT(0.2 / width, 900.0);
    EXPECT_LT(0.2 / width, 1100.0);
    EXPECT_GE(flown, 0.25);
    EXPECT_LE(flown, 1.0);
}
