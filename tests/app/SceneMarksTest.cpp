// Names (N) and the size mode (Z) drawn by a whole frame over a small tree,
// with the viewer's own data files: where the text lands, what the size
// mode changes, that with both toggles off the frame is exactly the
// one drawn before them, whatever they did in the frames between, and
// that names grow with the window as the overlay's letters do.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/AppObjects.h"
#include "app/Application.h"
#include "app/Overlay.h"
#include "app/RootPath.h"
#include "geometry/Matrix.h"
#include "geometry/ViewVolume.h"
#include "gl/GlState.h"
#include "gl/WindowView.h"
#include "input/Controls.h"
#include "input/DisplayFlags.h"
#include "platform/GlWindow.h"
#include "scan/TreeScan.h"
#include "support/GlContext.h"
#include "support/GlRecorder.h"
#include "support/TempTree.h"
#include "world/Room.h"
#include "world/SizeRamp.h"

namespace {

class SceneMarksTest : public GlTest {
protected:
    void SetUp() override { GlTest::SetUp(); }
    void TearDown() override {
        if (started_) destroyAppObjects(objects_);
    }

    // Opens the viewer's objects over the tree as made so far, overlay off.
    void start() {
        objects_.rootPath = rootFolder(tree_.root());
        ASSERT_TRUE(createAppObjects(objects_));
        started_ = true;
        setFixedGlState(objects_.gl);
        objects_.flags.showFps = false;
        objects_.flags.showCameraInfo = false;
    }

    std::vector<uint8_t> frame() {
        uint32_t lastTick = 0;
        EXPECT_TRUE(renderFrame(objects_, lastTick));
        glFinish();
        return readBackBuffer();
    }

    // The world-to-window mapping drawFrame uses for the start pose: the
    // room-width scale and the camera's inverse, on the fixed projection.
    ViewVolume startView() {
        const Room& room = *objects_.root;
        glPushMatrix();
        const float scale = 20.0f / room.extent(0);
        glScalef(scale, scale, scale);
        Matrix view(objects_.camera->data());
        view.invertRigid();
        glMultMatrixf(view.data());
        float modelview[16], projection[16];
        int viewport[4];
        glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
        glGetFloatv(GL_PROJECTION_MATRIX, projection);
        glGetIntegerv(GL_VIEWPORT, viewport);
        glPopMatrix();
        return ViewVolume(modelview, projection, viewport);
    }

    // The screen rectangle of the root's opening for `name`.
    ScreenRect openingOnScreen(const std::string& name) {
        for (const Portal& p : objects_.root->portals()) {
            if (p.path() != tree_.root() + name + "/") continue;
            const Vector3& lo = p.nearCorner();
            const Vector3& hi = p.farCorner();
            const Vector3 quad[4] = {lo, Vector3(hi.x, lo.y, lo.z), hi, Vector3(lo.x, hi.y, lo.z)};
            return startView().projectPolygon(quad, 4);
        }
        ADD_FAILURE() << "no opening " << name;
        return ScreenRect();
    }

    TempTree tree_;
    std::unique_ptr<TreeScan> scan_;  // outlives the objects that read its index
    AppObjects objects_;
    bool started_ = false;
};

uint32_t rgbAt(const std::vector<uint8_t>& img, int x, int y) {
    const size_t i = (size_t(y) * 640 + size_t(x)) * 3;
    return uint32_t(img[i]) << 16 | uint32_t(img[i + 1]) << 8 | img[i + 2];
}

bool inside(const ScreenRect& r, int x, int y) {
    return r.x0 <= float(x) + 0.5f && float(x) + 0.5f <= r.x1 && r.y0 <= float(y) + 0.5f && float(y) + 0.5f <= r.y1;
}

// With every new toggle off the frame is the one drawn before they were
// first turned on: nothing they set (matrices, depth writes, colours,
// caches) is left behind.
TEST_F(SceneMarksTest, TogglesOffLeaveTheFrameAsItWas) {
    tree_.mkdir("ab");
    tree_.mkdir("cd");
    tree_.file("small", 10);
    tree_.file("cd/big", 3u << 20);
    start();
    const std::vector<uint8_t> plain = frame();
    {
        GlRecorder recorder;
        frame();
        EXPECT_EQ(recorder.count("glCallLists"), 0u) << "no text with names and the overlay off";
        EXPECT_EQ(recorder.count("glDepthMask"), recorder.count("glStencilFunc"))
            << "no depth-mask switching of the marks";
    }
    bool DisplayFlags::*toggles[] = {&DisplayFlags::showNames, &DisplayFlags::sizeMode, &DisplayFlags::showHelp,
                                     &DisplayFlags::searchPrompt};
    for (bool DisplayFlags::*toggle : toggles) {
        objects_.flags.*toggle = true;
        const std::vector<uint8_t> on = frame();
        EXPECT_FALSE(on == plain) << "the toggle shows nothing";
    }
    for (bool DisplayFlags::*toggle : toggles) objects_.flags.*toggle = false;
    objects_.prompt.close();
    EXPECT_TRUE(frame() == plain);
}

// Each opening's name is drawn in the text colour inside the opening's
// rectangle on screen, in the culled frame and in the draw-everything one.
// Each name stands on a dark backing. Names of 40 characters, far wider
// than their openings, are shortened and stand there too.
TEST_F(SceneMarksTest, NamesStandInsideTheirOpenings) {
    const std::string longTail(38, 'x');
    const std::string names[6] = {"ab", "cd", "ef", "gh" + longTail, "ij" + longTail, "kl" + longTail};
    for (const std::string& name : names) tree_.mkdir(name);
    start();
    for (bool drawAll : {false, true}) {
        SCOPED_TRACE(drawAll ? "draw all" : "culled");
        objects_.scene->setDrawAll(drawAll);
        objects_.flags.showNames = false;
        const std::vector<uint8_t> plain = frame();
        objects_.flags.showNames = true;
        const std::vector<uint8_t> named = frame();
        EXPECT_EQ(objects_.gl.checkEndOfFrame(), "") << "the names leave GL as a frame must";
        ScreenRect rects[6];
        for (int k = 0; k < 6; ++k) rects[k] = openingOnScreen(names[k]);
        int perOpening[6] = {};              // text pixels
        int backed[6] = {};                  // backing pixels
        const uint32_t kBacking = 0x0D0D1A;  // 0.05, 0.05, 0.1
        int elsewhere = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                if (rgbAt(plain, x, y) == rgbAt(named, x, y)) continue;
                // The text's white, or its dark backing.
                const uint32_t colour = rgbAt(named, x, y);
                EXPECT_TRUE(colour == 0xFFFFFFu || colour == kBacking) << x << "," << y << ": " << colour;
                bool found = false;
                for (int k = 0; k < 6; ++k)
                    if (inside(rects[k], x, y)) {
                        perOpening[k] += colour == 0xFFFFFFu;
                        backed[k] += colour == kBacking;
                        found = true;
                    }
                elsewhere += !found;
            }
        EXPECT_EQ(elsewhere, 0);
        for (int k = 0; k < 6; ++k) {
            EXPECT_GT(perOpening[k], 4) << names[k];
            EXPECT_GT(backed[k], perOpening[k]) << names[k] << ": the text stands on its backing";
        }
    }
}

// In the size layout each folder's opening is filled by its room below,
// whose one file's block fills that room and has its name at the same
// spot. Every folder's own name is drawn inside its opening (unless the
// overlay's legend stands over it) and no other name overlaps it, in the
// culled frame and in the draw-everything one.
TEST_F(SceneMarksTest, InTheSizeLayoutEachFolderKeepsItsOwnName) {
    const std::string names[6] = {"ab", "cd", "ef", "gh", "ij", "kl"};
    const size_t bytes[6] = {96u << 10, 48u << 10, 24u << 10, 12u << 10, 6u << 10, 2u << 10};
    for (int k = 0; k < 6; ++k) {
        tree_.mkdir(names[k]);
        tree_.file(names[k] + "/data", bytes[k]);
    }
    start();
    scan_.reset(new TreeScan(tree_.root()));
    ASSERT_TRUE(scan_->run(1));
    connectIndex(objects_, &scan_->index());
    objects_.flags.sizeLayout = true;
    objects_.flags.showNames = true;
    // The scan has finished: the first frame takes its totals in; then
    // frames until every built room is laid out by them (the worker's pace).
    frame();
    ASSERT_TRUE(objects_.totalsTaken);
    while (objects_.rooms->relayoutsPending() > 0) frame();
    ASSERT_EQ(objects_.root->layout(), RoomLayout::Size);
    const BitmapFont& font = *objects_.font;
    const float height = float(font.lineHeight());
    auto area = [&](const Scene::PlacedLabel& label) {
        return ScreenRect(label.x, label.y, label.x + float(font.textWidth(label.text.c_str())), label.y + height);
    };
    for (bool drawAll : {false, true}) {
        SCOPED_TRACE(drawAll ? "draw all" : "culled");
        objects_.scene->setDrawAll(drawAll);
        frame();
        const std::vector<Scene::PlacedLabel>& drawn = objects_.scene->drawnLabels();
        for (int k = 0; k < 6; ++k) {
            SCOPED_TRACE(names[k]);
            const ScreenRect opening = openingOnScreen(names[k]);
            const Scene::PlacedLabel* own = nullptr;
            for (const Scene::PlacedLabel& label : drawn)
                if (label.text == names[k]) own = &label;
            if (!own) {
                // Names keep off the overlay's legend, which stands over
                // the top right of the view in this layout.
                bool underOverlay = false;
                for (const ScreenRect& overlay : overlayTextAreas(objects_))
                    underOverlay = underOverlay || !opening.intersected(overlay).empty();
                EXPECT_TRUE(underOverlay) << "the folder's name is not drawn";
                continue;
            }
            const ScreenRect text = area(*own);
            EXPECT_TRUE(opening.x0 <= text.x0 && text.x1 <= opening.x1 && opening.y0 <= text.y0 &&
                        text.y1 <= opening.y1)
                << "outside its opening";
            for (const Scene::PlacedLabel& other : drawn) {
                if (&other == own) continue;
                const ScreenRect o = area(other);
                EXPECT_FALSE(o.x0 < text.x1 && text.x0 < o.x1 && o.y0 < text.y1 && text.y0 < o.y1)
                    << "covered by " << other.text;
            }
        }
    }
    objects_.flags.sizeLayout = false;
    connectIndex(objects_, nullptr);
}

// A short file name stands on its block; one wider than its block on
// screen is shortened around an ellipsis to stand on its own block too,
// not left out.
TEST_F(SceneMarksTest, BlockNamesStandOnTheirBlocksShortenedWhereTooWide) {
    const std::string longName = "a_long_name_that_cannot_fit_on_its_block.txt";
    tree_.file("m");
    tree_.file(longName);
    start();
    const std::vector<uint8_t> plain = frame();
    objects_.flags.showNames = true;
    const std::vector<uint8_t> named = frame();
    const Room& room = *objects_.root;
    ScreenRect blocks[2];  // "m", the long name
    for (size_t i = 0; i < room.blocks().size(); ++i) {
        const std::string name = room.blocks()[i].name();
        Vector3 lo, hi;
        room.blockBounds(i, objects_.flags.sizeMode, lo, hi);
        if (name == "m") blocks[0] = startView().projectBox(lo, hi);
        if (name == longName) blocks[1] = startView().projectBox(lo, hi);
    }
    ASSERT_FALSE(blocks[0].empty());
    ASSERT_FALSE(blocks[1].empty());
    int changed[2] = {0, 0};
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            if (rgbAt(plain, x, y) == rgbAt(named, x, y)) continue;
            // Within a block's columns: its name, and only its name.
            bool found = false;
            for (int k = 0; k < 2; ++k)
                if (blocks[k].x0 - 1 <= float(x) && float(x) <= blocks[k].x1 + 1) {
                    ++changed[k];
                    found = true;
                }
            EXPECT_TRUE(found) << x << "," << y;
        }
    EXPECT_GT(changed[0], 4);
    EXPECT_GT(changed[1], 4) << "the long name was left out";
}

// Names keep off the overlay's own lines and legend: with the camera
// matrix, the folder line and the size legend shown, no name's text or
// backing lies in their areas, though openings lie under them, and the
// other openings keep their names.
TEST_F(SceneMarksTest, NamesKeepOffTheOverlaysLinesAndLegend) {
    std::vector<std::string> names;
    for (char c = 'a'; c < 'a' + 25; ++c) names.push_back(std::string(1, c) + "_folder");
    for (const std::string& name : names) tree_.mkdir(name);
    start();
    objects_.flags.showCameraInfo = true;
    objects_.flags.sizeMode = true;
    const std::vector<uint8_t> plain = frame();
    objects_.flags.showNames = true;
    const std::vector<uint8_t> named = frame();
    const std::vector<ScreenRect> areas = overlayTextAreas(objects_);
    ASSERT_GE(areas.size(), 7u) << "heading, four rows, folder line, legend";
    auto inAnArea = [&](int x, int y) {
        for (const ScreenRect& area : areas)
            if (inside(area, x, y)) return true;
        return false;
    };
    int under = 0;
    for (const std::string& name : names) {
        const ScreenRect opening = openingOnScreen(name);
        for (const ScreenRect& area : areas) under += !opening.intersected(area).empty();
    }
    EXPECT_GT(under, 0) << "no opening lies under the overlay: the fixture shows nothing";
    int inside = 0, outside = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (rgbAt(plain, x, y) != rgbAt(named, x, y)) (inAnArea(x, y) ? inside : outside) += 1;
    EXPECT_EQ(inside, 0);
    EXPECT_GT(outside, 100);
}

// The size mode frames each opening in the colour of its folder's band:
// an empty folder the smallest band's, one holding 3 MiB the 1 to 16 MiB
// band's; blocks of small files shrink.
TEST_F(SceneMarksTest, SizeModeColoursOpeningsByTotalAndShrinksSmallFiles) {
    tree_.mkdir("ab");
    tree_.mkdir("cd");
    tree_.file("cd/big", 3u << 20);
    tree_.file("tiny", 0);
    tree_.file("tiny2", 5);
    start();
    const std::vector<uint8_t> plain = frame();
    objects_.flags.sizeMode = true;
    const std::vector<uint8_t> sized = frame();
    auto colourOf = [](int band) {
        const float* c = sizeBandColour(band);
        return uint32_t(std::lround(c[0] * 255)) << 16 | uint32_t(std::lround(c[1] * 255)) << 8 |
               uint32_t(std::lround(c[2] * 255));
    };
    const struct {
        const char* name;
        int band;
    } openings[] = {{"ab", 0}, {"cd", 3}};
    for (const auto& o : openings) {
        SCOPED_TRACE(o.name);
        const ScreenRect r = openingOnScreen(o.name);
        int own = 0, other = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                if (!inside(r, x, y)) continue;
                const uint32_t c = rgbAt(sized, x, y);
                for (int band = 0; band < kSizeBandCount; ++band)
                    if (c == colourOf(band)) (band == o.band ? own : other) += 1;
            }
        EXPECT_GT(own, 20);
        EXPECT_EQ(other, 0);
    }
    // Block pixels (the block colour's teal family: red low, green and
    // blue alike and high) are fewer.
    auto blockPixels = [](const std::vector<uint8_t>& img) {
        size_t n = 0;
        for (size_t i = 0; i < img.size(); i += 3)
            n += img[i] < 40 && img[i + 1] > 60 && img[i + 1] + 8 > img[i + 2] && img[i + 2] + 8 > img[i + 1];
        return n;
    };
    EXPECT_LT(blockPixels(sized) * 2, blockPixels(plain));
}

// The viewer's objects in a headless window of a given size, as the
// screenshot mode makes them, overlay and names off; the window goes with
// the fixture.
class SizedWindowMarksTest : public ::testing::Test {
protected:
    void TearDown() override { close(); }

    void open(const TempTree& tree, int width, int height) {
        close();
        width_ = width;
        height_ = height;
        window_.setHeadless(true);
        ASSERT_EQ(window_.create("kelvane-test", GLW_DOUBLEBUFFER | GLW_DEPTH | GLW_STENCIL, 0, 0, width, height), 0);
        objects_ = std::make_unique<AppObjects>();
        objects_->window = &window_;
        objects_->rootPath = rootFolder(tree.root());
        ASSERT_TRUE(createAppObjects(*objects_));
        setFixedGlState(objects_->gl);
        objects_->flags.showFps = false;
        objects_->flags.showCameraInfo = false;
    }

    void close() {
        if (objects_) destroyAppObjects(*objects_);
        objects_.reset();
        window_.destroy();
    }

    std::vector<uint8_t> frame() {
        uint32_t lastTick = 0;
        EXPECT_TRUE(renderFrame(*objects_, lastTick));
        glFinish();
        return readBackBuffer(0, 0, width_, height_);
    }

    uint32_t rgb(const std::vector<uint8_t>& img, int x, int y) const {
        const size_t i = (size_t(y) * size_t(width_) + size_t(x)) * 3;
        return uint32_t(img[i]) << 16 | uint32_t(img[i + 1]) << 8 | img[i + 2];
    }

    // The pixels where two frames differ: their bounds, and how many of
    // them are the text's white.
    struct Changed {
        int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
        size_t white = 0;
        int width() const { return x1 - x0 + 1; }
        int height() const { return y1 - y0 + 1; }
    };
    Changed changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) const {
        Changed c;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                if (rgb(a, x, y) == rgb(b, x, y)) continue;
                c.x0 = std::min(c.x0, x);
                c.y0 = std::min(c.y0, y);
                c.x1 = std::max(c.x1, x);
                c.y1 = std::max(c.y1, y);
                c.white += rgb(b, x, y) == 0xFFFFFFu;
            }
        return c;
    }

    GlWindow window_;  // declared first: the objects go before their window
    std::unique_ptr<AppObjects> objects_;
    int width_ = 0, height_ = 0;
};

// An opening's name is drawn at the overlay's whole-number scale: at
// 1920 x 1080 each glyph pixel is 2 x 2 screen pixels and at 2560 x 1440
// 3 x 3, its backing as much wider, so the name and its backing cover
// exactly that many times the pixels they cover at 640 x 480 each way.
TEST_F(SizedWindowMarksTest, NamesScaleWithTheWindowByWholePixels) {
    TempTree tree;
    tree.mkdir("ab");
    const struct { int width, height, scale; } sizes[] = {{640, 480, 1}, {1920, 1080, 2}, {2560, 1440, 3}};
    Changed atOne;
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        open(tree, size.width, size.height);
        const std::vector<uint8_t> plain = frame();
        EXPECT_EQ(objects_->scene->labelScale(), size.scale);
        objects_->flags.showNames = true;
        const std::vector<uint8_t> named = frame();
        const Changed name = changed(plain, named);
        ASSERT_GT(name.white, 4u) << "no name drawn";
        if (size.scale == 1) atOne = name;
        EXPECT_EQ(name.width(), size.scale * atOne.width()) << "the name and its backing, across";
        EXPECT_EQ(name.height(), size.scale * atOne.height()) << "the name and its backing, up";
        EXPECT_EQ(name.white, size_t(size.scale * size.scale) * atOne.white) << "each glyph pixel a square";
        EXPECT_EQ(objects_->font->scale(), 1) << "the font is left at its own scale";
    }
}

// The areas the overlay reports for names to keep off hold every pixel
// its lines light, at each window size: at 1920 x 1080 its letters are
// twice as large, and so are the areas.
TEST_F(SizedWindowMarksTest, TheOverlaysAreasHoldItsScaledLines) {
    TempTree tree;
    tree.mkdir("ab");
    for (const auto& size : {std::pair<int, int>{640, 480}, {1920, 1080}}) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        open(tree, size.first, size.second);
        const std::vector<uint8_t> bare = frame();
        objects_->flags.showCameraInfo = true;
        const std::vector<uint8_t> lines = frame();
        const std::vector<ScreenRect> areas = overlayTextAreas(*objects_);
        ASSERT_FALSE(areas.empty());
        size_t lit = 0, outside = 0;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                if (rgb(bare, x, y) == rgb(lines, x, y)) continue;
                ++lit;
                bool in = false;
                for (const ScreenRect& area : areas) in = in || inside(area, x, y);
                outside += !in;
                if (!in && outside < 5) ADD_FAILURE() << "lit outside every area at " << x << "," << y;
            }
        EXPECT_GT(lit, 200u);
        EXPECT_EQ(outside, 0u);
    }
}

}  // namespace
