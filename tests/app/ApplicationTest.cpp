// Application: the frame clock across the wrap, the fixed GL state in its
// order, one frame's steps (clear, overlay only when asked), the command
// line's options and the screenshot mode run in-process.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <SDL.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/AppObjects.h"
#include "app/Application.h"
#include "app/RootPath.h"
#include "image/PngWriter.h"
#include "input/Controls.h"
#include "input/DisplayFlags.h"
#include "platform/GlWindow.h"
#include "platform/QuitRequest.h"
#include "support/GlContext.h"
#include "support/GlRecorder.h"
#include "support/TempTree.h"
#include "world/SizeScale.h"

namespace {

// The viewer's window is made in `window`, which keeps it (and the last
// frame in its back buffer) after the return.
int run(std::vector<std::string> args, GlWindow& window) {
    args.insert(args.begin(), "kelvane");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    return runKelvane(int(args.size()), argv.data(), window);
}

int run(std::vector<std::string> args) {
    GlWindow window;
    return run(std::move(args), window);
}

std::vector<uint8_t> readFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(uint8_t(c));
    std::fclose(f);
    return bytes;
}

TEST(FrameClockTest, MillisecondsAcrossTheWrap) {
    const struct {
        uint32_t last, now, frameMs;
    } cases[] = {
        {1000, 1016, 16},
        {5000, 5000, 0},                 // two frames in one millisecond
        {0xFFFFFFF0u, 0x00000010u, 32},  // the counter wrapped
        {0xFFFFFFFFu, 0, 1},
    };
    for (const auto& c : cases) {
        uint32_t lastTick = c.last;
        EXPECT_EQ(advanceFrameClock(lastTick, c.now), c.frameMs) << c.last << " -> " << c.now;
        EXPECT_EQ(lastTick, c.now);
    }
}

class ApplicationGlTest : public GlTest {};

TEST_F(ApplicationGlTest, FixedStateIsSetInItsOrder) {
    GlRecorder recorder;
    setFixedGlState(hiddenGlState());
    const std::vector<std::pair<std::string, std::vector<double>>> expected = {
        {"glClearColor", {0, 0, 0, 0}},
        {"glColor3fv", {1, 1, 1}},
        {"glDepthFunc", {GL_LEQUAL}},
        {"glClearDepth", {1.0}},
        {"glEnable", {GL_DEPTH_TEST}},
        {"glMatrixMode", {GL_PROJECTION}},
        {"glLoadIdentity", {}},
        {"glFrustum", {-1, 1, -1, 1, 1, 1000}},
        {"glMatrixMode", {GL_MODELVIEW}},
        {"glLoadIdentity", {}},
        {"glTexEnvf", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE}},
        {"glEnable", {GL_TEXTURE_2D}},
        {"glShadeModel", {GL_SMOOTH}},
        {"glFogi", {GL_FOG_MODE, GL_LINEAR}},
        {"glFogf", {GL_FOG_DENSITY, 1.0}},
        {"glFogf", {GL_FOG_START, 900}},
        {"glFogf", {GL_FOG_END, 1000}},
        {"glFogfv", {GL_FOG_COLOR, 0, 0, 0, 0}},
    };
    const std::vector<GlCall>& calls = recorder.calls();
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].name, expected[i].first) << i;
        EXPECT_EQ(calls[i].args, expected[i].second) << calls[i].name << " at " << i;
    }
    EXPECT_FALSE(glIsEnabled(GL_FOG)) << "fog is the overlay's to turn on";
}

// One frame on the hidden context, with the objects made as at start-up over
// an empty root folder.
class FrameTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        objects_.rootPath = rootFolder(tree_.root());
        ASSERT_TRUE(createAppObjects(objects_));
        setFixedGlState(objects_.gl);
    }
    void TearDown() override { destroyAppObjects(objects_); }

    TempTree tree_;
    AppObjects objects_;
};

TEST_F(FrameTest, ClearsColourAndDepthButNotStencilFirst) {
    uint32_t lastTick = 0;
    GlRecorder recorder;
    ASSERT_TRUE(renderFrame(objects_, lastTick));
    ASSERT_FALSE(recorder.calls().empty());
    EXPECT_EQ(recorder.calls()[0].name, "glClear");
    EXPECT_EQ(recorder.calls()[0].args, std::vector<double>{GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT});
    EXPECT_NE(lastTick, 0u) << "the clock reading is kept for the next frame";
}

TEST_F(FrameTest, OverlayOnlyWhenOneOfItsTogglesIsOn) {
    const struct {
        bool fps, info, overlay;
    } cases[] = {
        {true, true, true},
        {true, false, true},
        {false, true, true},
        {false, false, false},
    };
    for (const auto& c : cases) {
        objects_.flags.showFps = c.fps;
        objects_.flags.showCameraInfo = c.info;
        uint32_t lastTick = 0;
        GlRecorder recorder;
        ASSERT_TRUE(renderFrame(objects_, lastTick));
        // The overlay's text is the frame's only list of lists (the font
        // sets a pixel projection of its own for each line, so orthographic
        // projections no longer count overlays).
        EXPECT_EQ(recorder.count("glCallLists") > 0, c.overlay) << c.fps << c.info;
    }
}

TEST(CommandLineTest, HelpAndVersion) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(run({"--help"}), 0);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Usage: kelvane"), std::string::npos) << out;
    EXPECT_NE(out.find("--screenshot"), std::string::npos) << out;

    testing::internal::CaptureStdout();
    EXPECT_EQ(run({"--version"}), 0);
    out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(out.rfind("kelvane ", 0), 0u) << out;
    const std::string version = out.substr(8);
    EXPECT_GT(version.size(), 1u);
    EXPECT_EQ(version.find_first_not_of("0123456789.\n"), std::string::npos) << out;
    EXPECT_EQ(version.back(), '\n');
}

// A command-line mistake is one line that names it and a hint to --help,
// not the whole usage.
TEST(CommandLineTest, BadArgumentsGiveOneLineAHintAndTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"-y"},
        {"a/", "b/"},
        {"--screenshot"},
        {"--screenshot", "x.png", "--frames"},
        {"--screenshot", "x.png", "--frames", "0"},
        {"--screenshot", "x.png", "--frames", "2x"},
        {"--frames", "3"},
        {"--json"},
        {"--summary", "--top", "-1"},
        {"--summary", "--depth", "0"},
        {"--summary", "--exclude"},
        {"--summary", "--json", "-0"},
        {"--summary", "--files", "--depth", "2"},
        {"--top", "5", "."},
        {"--size"},
        {"--size", "640"},
        {"--size", "640x"},
        {"--size", "x480"},
        {"--size", "640x480x2"},
        {"--size", "-640x480"},
        {"--size", "640x+480"},
        {"--size", "63x480"},
        {"--size", "640x16385"},
        {"--fullscreen", "--screenshot", "x.png"},
    };
    for (const auto& args : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(args), 2) << args[0];
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("Usage: kelvane"), std::string::npos) << args[0] << ": " << err;
        EXPECT_EQ(err.rfind("kelvane: ", 0), 0u) << err;
        EXPECT_EQ(err.substr(err.find('\n') + 1), "Try 'kelvane --help' for the options.\n") << err;
    }
}

// "--" ends the options, so a folder may begin with "-"; a FOLDER on the
// command line must name a folder (a link to one counts).
TEST(CommandLineTest, DoubleDashEndsTheOptionsAndTheFolderMustBeOne) {
    TempTree tree;
    tree.mkdir("-x");
    tree.file("plain", 3);
    ASSERT_EQ(::mkfifo(tree.path("fifo").c_str(), 0644), 0);
    tree.symlink(tree.path("-x"), "link");
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(tree.root().c_str()), 0);

    const std::string png = tree.path("shot.png");
    EXPECT_EQ(run({"--screenshot", png, "--frames", "1", "--", "-x"}), 0);
    EXPECT_EQ(readFile(png).empty(), false);
    // The folder taken is "-x/": the summary's first line names its root.
    testing::internal::CaptureStdout();
    EXPECT_EQ(run({"--summary", "--", "-x"}), 0);
    const std::string summary = testing::internal::GetCapturedStdout();
    EXPECT_EQ(summary.substr(0, summary.find('\n')), "-x/");

    struct Case {
        std::vector<std::string> args;
        std::string message;  // the first line of standard error
    };
    const std::vector<Case> cases = {
        {{""}, "kelvane: the folder name is empty"},
        {{"--", ""}, "kelvane: the folder name is empty"},
        {{"missing"}, "kelvane: cannot open the folder missing: No such file or directory"},
        {{"--", "--help"}, "kelvane: cannot open the folder --help: No such file or directory"},
        {{"plain"}, "kelvane: not a folder: plain"},
        {{"fifo/"}, "kelvane: cannot open the folder fifo/: Not a directory"},
        {{"fifo"}, "kelvane: not a folder: fifo"},
        {{"--", "-x", "-x"}, "kelvane: only one folder can be given: -x"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(run(c.args), 2) << c.message;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.substr(0, err.find('\n')), c.message);
        EXPECT_NE(err.find("Try 'kelvane --help'"), std::string::npos) << err;
    }
    std::string problem;
    EXPECT_TRUE(checkRootFolderArgument("link", problem)) << problem;
    EXPECT_TRUE(checkRootFolderArgument("-x/", problem)) << problem;
    ASSERT_EQ(::chdir(previous), 0);
}

// The whole start-up and loop, headless. The viewer's window stays made
// after a run, its last frame in the back buffer, until the test's window
// goes (or a run makes it anew).
class ScreenshotTest : public ::testing::Test {
protected:
    void TearDown() override {
        window.destroy();
        clearQuitRequest();  // a quit taken during a frame stays set for the process
    }
    int run(std::vector<std::string> args) { return ::run(std::move(args), window); }

    // How many of two 640x480 back buffers' pixels differ, leaving out the
    // corner where "FPS: ..." is printed (rows count from the bottom).
    static size_t pixelsDifferingBesideTheFrameRate(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        size_t differing = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                if (x < 120 && y < 40) continue;
                const size_t i = (size_t(y) * 640 + size_t(x)) * 3;
                differing += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2];
            }
        return differing;
    }

    GlWindow window;
};

// The file holds the last frame as it stood before its swap, which is still
// in the back buffer afterwards.
TEST_F(ScreenshotTest, SavesTheLastFrameAsPng) {
    TempTree tree;
    tree.mkdir("music");
    tree.files("", 3);
    const std::string png = tree.path("shot.png");
    ASSERT_EQ(run({"--screenshot", png, "--frames", "3", tree.root()}), 0);

    const std::vector<uint8_t> file = readFile(png);
    ASSERT_GT(file.size(), 33u);
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    ASSERT_EQ(viewport[2], 640);
    ASSERT_EQ(viewport[3], 480);

    std::vector<uint8_t> bottomUp = readBackBuffer();
    std::vector<uint8_t> topDown(bottomUp.size());
    const size_t row = 640 * 3;
    for (int y = 0; y < 480; ++y) std::memcpy(&topDown[row * size_t(y)], &bottomUp[row * size_t(479 - y)], row);
    EXPECT_TRUE(file == encodePng(topDown.data(), 640, 480));

    // Not a blank frame: the room is there, and so is the white overlay text.
    size_t blue = 0, white = 0;
    for (size_t i = 0; i < topDown.size(); i += 3) {
        blue += topDown[i + 2] > 64 && topDown[i] < 32;
        white += topDown[i] > 200 && topDown[i + 1] > 200 && topDown[i + 2] > 200;
    }
    EXPECT_GT(blue, topDown.size() / 3 / 4);
    EXPECT_GT(white, 50u);
}

// --size sets the window and so the picture: the file has that size, the
// room fills its height, and the overlay's letters are drawn at twice their
// pixels from 1280 x 960 on (the frame-rate line's white grows fourfold).
TEST_F(ScreenshotTest, SizeSetsThePictureAndScalesTheOverlayText) {
    TempTree tree;
    tree.mkdir("music");
    struct Case {
        int width, height;
        const char* size;
    };
    const Case cases[] = {{640, 480, "640x480"}, {1280, 960, "1280x960"}, {1000, 300, "1000x300"}};
    size_t whiteAt[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.size);
        const std::string png = tree.path(std::string("shot-") + c.size + ".png");
        ASSERT_EQ(run({"--size", c.size, "--screenshot", png, "--frames", "2", tree.root()}), 0);
        GLint viewport[4] = {0, 0, 0, 0};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], c.width);
        EXPECT_EQ(viewport[3], c.height);
        const std::vector<uint8_t> file = readFile(png);
        ASSERT_GT(file.size(), 24u);
        // The PNG header's width and height, big-endian at bytes 16 and 20.
        auto be32 = [&](size_t at) {
            return (uint32_t(file[at]) << 24) | (uint32_t(file[at + 1]) << 16) | (uint32_t(file[at + 2]) << 8) |
                   uint32_t(file[at + 3]);
        };
        EXPECT_EQ(be32(16), uint32_t(c.width));
        EXPECT_EQ(be32(20), uint32_t(c.height));
        // The camera lines' white, in the top half of the picture, which
        // only the overlay text lights white.
        const std::vector<uint8_t> pixels = readBackBuffer(0, c.height / 2, c.width, c.height - c.height / 2);
        for (size_t p = 0; p < pixels.size(); p += 3)
            whiteAt[i] += pixels[p] > 200 && pixels[p + 1] > 200 && pixels[p + 2] > 200;
        window.destroy();
    }
    ASSERT_GT(whiteAt[0], 200u);
    EXPECT_EQ(whiteAt[1], 4 * whiteAt[0]) << "twice the pixels each way at 1280 x 960";
    EXPECT_EQ(whiteAt[2], whiteAt[0]) << "no larger letters in a window under 1280 x 960";
}

// Started in the size layout, the screenshot waits for the scan's totals,
// and the largest folder's opening is the largest on screen: it alone is
// framed in the scale's top colour (the scale is anchored at it, and every
// other folder is under a quarter of it), and that frame's extent on
// screen is larger than every other folder colour's.
TEST_F(ScreenshotTest, SizeLayoutShowsTheLargestFolderLargest) {
    TempTree tree;
    for (const char* folder : {"large", "medium", "small", "tiny"}) tree.mkdir(folder);
    tree.file("large/data.bin", 4000000);
    tree.file("medium/m.bin", 300000);
    tree.file("medium/n.bin", 200000);
    tree.file("small/s.bin", 20000);
    tree.file("notes.txt", 700000);
    TempTree elsewhere;
    const std::string png = elsewhere.path("shot.png");
    ASSERT_EQ(run({"--size-layout", "--screenshot", png, tree.root()}), 0);
    const std::vector<uint8_t> pixels = readBackBuffer();

    // Each step's pixels and their bounding box, left of the legend.
    const int kSceneWidth = 460;
    struct Box {
        int x0 = 640, y0 = 480, x1 = -1, y1 = -1;
        size_t pixels = 0;
        long area() const { return pixels ? long(x1 - x0 + 1) * long(y1 - y0 + 1) : 0; }
    };
    std::vector<Box> steps(SizeScale::kStepCount);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < kSceneWidth; ++x) {
            const uint8_t* p = &pixels[(size_t(y) * 640 + size_t(x)) * 3];
            for (int step = 0; step < SizeScale::kStepCount; ++step) {
                const float* c = SizeScale::colour(step);
                bool same = true;
                for (int i = 0; i < 3; ++i) same = same && std::abs(int(p[i]) - int(std::lround(c[i] * 255.0f))) <= 1;
                if (!same) continue;
                Box& b = steps[size_t(step)];
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
                ++b.pixels;
            }
        }
    const Box& top = steps[SizeScale::kStepCount - 1];
    ASSERT_GT(top.pixels, 100u) << "the largest folder's frame is on screen";
    int others = 0;
    for (int step = 0; step + 1 < SizeScale::kStepCount; ++step) {
        if (steps[size_t(step)].pixels == 0) continue;
        ++others;
        EXPECT_GT(top.area(), 2 * steps[size_t(step)].area()) << "step " << step;
    }
    EXPECT_GE(others, 2) << "the other folders are framed in colours of their own";
}

// --draw-all reads and draws the whole tree each frame; the picture is the
// same as the default's, but for the frame rate printed at the bottom left.
TEST_F(ScreenshotTest, DrawAllGivesTheSamePicture) {
    TempTree tree;
    tree.folders("", 5);
    tree.folders("d2", 3);
    tree.files("d2/d1", 12);
    TempTree elsewhere;  // the picture must not land in the tree it shows
    const std::string png = elsewhere.path("shot.png");
    ASSERT_EQ(run({"--screenshot", png, "--frames", "2", tree.root()}), 0);
    const std::vector<uint8_t> seen = readBackBuffer();
    ASSERT_EQ(run({"--draw-all", "--screenshot", png, "--frames", "2", tree.root()}), 0);
    const std::vector<uint8_t> full = readBackBuffer();
    const size_t differing = pixelsDifferingBesideTheFrameRate(seen, full);
    EXPECT_EQ(differing, 0u);
}

// In the size layout a frame builds a few rooms and draws the other
// openings flat until later frames build them: a screenshot of a view of
// hundreds of openings waits for them, so even after one frame it is the
// picture the draw-everything frame gives (but for the frame rate, and
// the lone crack pixels of boxes whose edges fall anywhere).
TEST_F(ScreenshotTest, SizeLayoutWaitsForTheRoomsLeftForLater) {
    TempTree tree;
    for (int i = 0; i < 300; ++i) {
        const std::string folder = "d" + std::to_string(i);
        tree.mkdir(folder);
        tree.mkdir(folder + "/inner");
        tree.file(folder + "/a", size_t(1000 + 997 * i));
        tree.file(folder + "/inner/b", size_t(300 + 131 * i));
    }
    TempTree elsewhere;
    const std::string png = elsewhere.path("shot.png");
    ASSERT_EQ(run({"--size-layout", "--screenshot", png, "--frames", "1", tree.root()}), 0);
    const std::vector<uint8_t> seen = readBackBuffer();
    ASSERT_EQ(run({"--size-layout", "--draw-all", "--screenshot", png, "--frames", "1", tree.root()}), 0);
    const std::vector<uint8_t> full = readBackBuffer();
    const size_t differing = pixelsDifferingBesideTheFrameRate(seen, full);
    EXPECT_LE(differing, 8u);
}

// --goto starts inside a folder's room, looking down from under its top;
// a folder that is not below the root is a usage error.
TEST_F(ScreenshotTest, GotoStartsInsideTheFoldersRoom) {
    TempTree tree;
    tree.folders("", 3);
    tree.folders("d2", 2);
    tree.files("d2/d1", 5);
    TempTree elsewhere;
    const std::string png = elsewhere.path("shot.png");
    for (const std::string& folder : std::vector<std::string>{"d2/d1", "./d2/d1/", tree.root() + "d2/d1"}) {
        ASSERT_EQ(run({"--goto", folder, "--screenshot", png, "--frames", "1", tree.root()}), 0) << folder;
        // Inside the room, the walls and the floor fill the screen.
        const std::vector<uint8_t> seen = readBackBuffer();
        size_t blue = 0;
        for (size_t i = 0; i < seen.size(); i += 3) blue += seen[i + 2] > 64 && seen[i] < 32;
        EXPECT_GT(blue, seen.size() / 3 * 3 / 4) << folder;
    }
    for (const std::string& folder : std::vector<std::string>{"d2/none", "../d2", "d2/../d1", "/elsewhere/d2", ""}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(run({"--goto", folder, "--screenshot", png, "--frames", "1", tree.root()}), 2) << folder;
        EXPECT_NE(testing::internal::GetCapturedStderr().find("--goto"), std::string::npos) << folder;
    }
}

// A whole path finds its folder whichever way the root and the path are
// written (a location compared, not a string), and each refusal says what
// is wrong, names escaped.
TEST_F(ScreenshotTest, GotoComparesRealLocationsAndSaysWhatIsWrong) {
    TempTree tree;
    tree.mkdir("top");
    tree.folders("top", 3);
    tree.folders("top/d2", 2);
    tree.file("top/d2/plain", 1);
    tree.mkdir(std::string("top/new\nline"));
    tree.symlink("d2", "top/link");
    TempTree elsewhere;
    const std::string png = elsewhere.path("shot.png");
    const std::string top = tree.path("top/");
    char saved[4096];
    ASSERT_NE(::getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(::chdir(tree.root().c_str()), 0);
    struct Way {
        std::string root, folder;
    };
    const Way ways[] = {
        {"./top", top + "d2/d1"}, {"/" + top, top + "d2/d1"},  {top, "/" + top + "d2/d1"},
        {"top", "./top/d2/d1"},   {"./top/", "top//d2/./d1/"}, {top, top},
    };
    for (const Way& way : ways) {
        EXPECT_EQ(run({"--goto", way.folder, "--screenshot", png, "--frames", "1", way.root}), 0)
            << way.root << " " << way.folder;
    }
    struct Refusal {
        std::string folder, said;
    };
    const Refusal refusals[] = {
        {"d2/../d1", "\"..\" is not followed"},      {"d2/none", "there is no folder d2/none below"},
        {"d2/plain", "d2/plain is not a folder"},    {"link", "link passes through a link"},
        {elsewhere.root(), "is not below the root"}, {"new\nline/x", "there is no folder new\\nline/x below"},
    };
    for (const Refusal& refusal : refusals) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(run({"--goto", refusal.folder, "--screenshot", png, "--frames", "1", top}), 2) << refusal.folder;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(refusal.said), std::string::npos) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
    // The room trace names the room of such a folder on one line too.
    ::setenv("KELVANE_TRACE_ROOM", "1", 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(run({"--goto", "new\nline", "--screenshot", png, "--frames", "1", top}), 0);
    const std::string trace = testing::internal::GetCapturedStdout();
    ::unsetenv("KELVANE_TRACE_ROOM");
    EXPECT_NE(trace.find("room: " + top + "new\\nline/\n"), std::string::npos) << trace;
    ASSERT_EQ(::chdir(saved), 0);
}

// Deep down a chain of six-wide folders (each room a seventh of its
// parent's width: about 1e-26 units at depth 30) --goto still starts in a
// lit room, its walls filling the view as at the top. So it does in the
// size layout, where the chain's folder holds nearly all of each level's
// bytes and its siblings shrink to small cells: rooms there are rectangles
// of their cells' shapes.
TEST_F(ScreenshotTest, GotoThirtyLevelsDownShowsALitRoom) {
    TempTree tree;
    std::string path;
    for (int level = 0; level < 30; ++level) {
        tree.folders(path, 6);
        tree.files(path, 3);
        path += "d0/";
    }
    TempTree elsewhere;
    const std::string png = elsewhere.path("shot.png");
    for (const bool sizeLayout : {false, true}) {
        for (int depth : {9, 12, 30}) {
            const std::string folder = path.substr(0, size_t(depth) * 3);
            std::vector<std::string> args = {"--goto", folder, "--screenshot", png, "--frames", "2", tree.root()};
            if (sizeLayout) args.insert(args.begin(), "--size-layout");
            ASSERT_EQ(run(args), 0) << depth;
            const std::vector<uint8_t> seen = readBackBuffer();
            // The size layout frames each opening in its size's colour
            // (yellows and reds): there anything bright counts.
            size_t lit = 0;
            for (size_t i = 0; i < seen.size(); i += 3)
                lit +=
                    sizeLayout ? std::max({seen[i], seen[i + 1], seen[i + 2]}) > 64 : seen[i + 2] > 64 && seen[i] < 32;
            EXPECT_GT(lit, seen.size() / 3 * 3 / 4) << depth << (sizeLayout ? " in the size layout" : "");
        }
    }
}

TEST_F(ScreenshotTest, UnwritableFileGivesOne) {
    TempTree tree;
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"--screenshot", tree.path("missing/shot.png"), "--frames", "1", tree.root()}), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("shot.png"), std::string::npos) << err;
}

}  // namespace

namespace {

// A quit request (SIGINT, SIGTERM) during a screenshot run: no file, so not 0.
TEST_F(ScreenshotTest, StoppedBeforeTheLastFrameGivesOne) {
    TempTree tree;
    SDL_Event quit = {};
    quit.type = SDL_QUIT;
    // Queued before start-up, the quit is taken by the first frame's pump.
    RunOptions options;
    options.screenshotPath = tree.path("shot.png");
    options.frames = 1000000;
    options.rootFolder = tree.root();
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(runApplicationWith(options, window), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("stopped before the screenshot"), std::string::npos) << err;
    EXPECT_TRUE(readFile(options.screenshotPath).empty());
}

}  // namespace

namespace {

// The scan's worker threads of this process, by the name they give
// themselves.
int scanWorkerThreads() {
    int count = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return -1;
    while (const dirent* task = ::readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        std::FILE* comm = std::fopen((std::string("/proc/self/task/") + task->d_name + "/comm").c_str(), "r");
        if (!comm) continue;
        char name[32] = {};
        if (std::fgets(name, sizeof name, comm) && std::strcmp(name, "kelvane-scan\n") == 0) ++count;
        std::fclose(comm);
    }
    ::closedir(tasks);
    return count;
}

// True once a scan worker runs in this process; false after a minute.
bool waitForScanWorker() {
    for (int tries = 0; tries < 6000; ++tries) {
        if (scanWorkerThreads() > 0) return true;
        ::usleep(10000);
    }
    return false;
}

void pushKeyDown(SDL_Scancode code, Uint16 modifiers) {
    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.scancode = code;
    key.key.keysym.mod = modifiers;
    ASSERT_EQ(SDL_PushEvent(&key), 1);
}

void pushText(const char* text) {
    SDL_Event typed = {};
    typed.type = SDL_TEXTINPUT;
    std::strncpy(typed.text.text, text, sizeof typed.text.text - 1);
    ASSERT_EQ(SDL_PushEvent(&typed), 1);
}

// Quit keys typed while the first frame is being drawn stop that frame (no
// screenshot, 1) instead of waiting for it to end; an Esc that closes the
// search prompt is no quit.
TEST_F(ScreenshotTest, AQuitKeyTypedDuringTheFirstFrameStopsIt) {
    TempTree tree;
    tree.folders("", 3);
    tree.files("d1", 4);
    const struct {
        const char* what;
        std::vector<const char*> keys;  // "esc", "ctrl-q", or text
        int result;
    } cases[] = {
        {"Esc", {"esc"}, 1},
        {"Ctrl+Q", {"ctrl-q"}, 1},
        {"Esc closing the prompt", {"/", "esc"}, 0},
        {"Esc after the prompt closed", {"/", "esc", "esc"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunOptions options;
        options.screenshotPath = tree.path("shot.png");
        options.frames = 1;
        std::remove(options.screenshotPath.c_str());
        options.rootFolder = tree.root();
        // Queued before start-up: the first frame's room building sees them.
        ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
        for (const char* key : c.keys) {
            if (std::strcmp(key, "esc") == 0)
                pushKeyDown(SDL_SCANCODE_ESCAPE, KMOD_NONE);
            else if (std::strcmp(key, "ctrl-q") == 0)
                pushKeyDown(SDL_SCANCODE_Q, KMOD_LCTRL);
            else
                pushText(key);
        }
        testing::internal::CaptureStderr();
        EXPECT_EQ(runApplicationWith(options, window), c.result);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(readFile(options.screenshotPath).empty(), c.result != 0) << err;
        window.destroy();
        clearQuitRequest();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // keys the run left queued
    }
}

// A close of the window while the background scan runs ends the run the one
// orderly way: the loop returns, the workers are stopped and joined before
// the run returns, and the process goes on. In a child, so that a close that
// ended the process fails the test instead of ending it.
TEST(OrderlyQuitTest, ACloseWhileScanningJoinsTheWorkersAndReturns) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            RunOptions options;
            options.rootFolder = "/usr/";
            options.screenshotPath = "/nonexistent/never-written.png";
            options.frames = 1000000;
            // The close comes once a worker is seen reading the tree.
            std::atomic<bool> sawWorker{false};
            std::thread closer([&] {
                sawWorker = waitForScanWorker();
                SDL_Event close = {};
                close.type = SDL_WINDOWEVENT;
                close.window.event = SDL_WINDOWEVENT_CLOSE;
                SDL_PushEvent(&close);
            });
            GlWindow window;
            const int result = runApplicationWith(options, window);
            closer.join();
            const int left = scanWorkerThreads();
            std::fprintf(stderr, "result %d, saw a worker %d, workers left %d\n", result, int(sawWorker), left);
            std::_Exit(result == 1 && sawWorker && left == 0 ? 7 : 4);
        },
        ::testing::ExitedWithCode(7), "");
}

}  // namespace
