// The depth read-back that lets rooms below a cut floor be passed over: a
// box is hidden only where every pixel of the tiles it covers holds
// something nearer, never where the buffer is still clear or nearly level;
// a flat polygon only where every pixel it could cover does.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "gl/DepthTiles.h"
#include "support/GlContext.h"

namespace {

class DepthTilesTest : public GlTest {
protected:
    // A quad over window pixels x0..x1 (all rows) at window depth `depth`,
    // with identity matrices: normalized device z is 2 x depth - 1.
    static void drawQuad(int x0, int x1, double depth) {
        const float left = float(x0) / 320.0f - 1.0f;
        const float right = float(x1) / 320.0f - 1.0f;
        const float z = float(2.0 * depth - 1.0);
        glBegin(GL_QUADS);
        glVertex3f(left, -1, z);
        glVertex3f(right, -1, z);
        glVertex3f(right, 1, z);
        glVertex3f(left, 1, z);
        glEnd();
    }
};

TEST_F(DepthTilesTest, HidesOnlyWhatLiesBehindEveryStoredDepthOfItsTiles) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    drawQuad(0, 328, 0.5);  // the left half and half a tile more; the rest stays clear (1.0)
    DepthTiles tiles;
    tiles.read(PixelBox{0, 0, 640, 480});

    const PixelBox left{16, 100, 200, 50};
    EXPECT_TRUE(tiles.hides(left, 0.6));
    EXPECT_TRUE(tiles.hides(left, 0.5 + 1e-3));
    EXPECT_FALSE(tiles.hides(left, 0.5)) << "level with the stored depth passes GL_LEQUAL";
    EXPECT_FALSE(tiles.hides(left, 0.4));
    // Drawn pixels in a tile that also holds clear ones: the tile's
    // farthest depth is the clear value, so nothing there counts as hidden.
    EXPECT_FALSE(tiles.hides(PixelBox{320, 100, 8, 8}, 0.6));
    EXPECT_FALSE(tiles.hides(PixelBox{400, 100, 8, 8}, 0.99));
    // Spanning hidden and clear tiles.
    EXPECT_FALSE(tiles.hides(PixelBox{100, 100, 400, 8}, 0.6));
    // No pixel: nothing to draw.
    EXPECT_TRUE(tiles.hides(PixelBox{100, 100, 0, 8}, 0.0));
}

TEST_F(DepthTilesTest, NothingIsHiddenBeforeAnythingIsRead) {
    const DepthTiles tiles;
    EXPECT_FALSE(tiles.hides(PixelBox{0, 0, 16, 16}, 0.99));
    const WindowPoint square[4] = {{10, 10, 0.9}, {20, 10, 0.9}, {20, 20, 0.9}, {10, 20, 0.9}};
    EXPECT_FALSE(tiles.hidesPolygon(square, 4, PixelBox{0, 0, 640, 480}));
}

// Flat polygons given in window coordinates, drawn with identity matrices:
// window x = (ndc x + 1) x 320, y = (ndc y + 1) x 240, depth = (ndc z + 1) / 2.
class PolygonDepthTest : public DepthTilesTest {
protected:
    static void drawPolygon(const WindowPoint* corners, int count) {
        glBegin(GL_POLYGON);
        for (int i = 0; i < count; ++i)
            glVertex3d(corners[i].x / 320.0 - 1.0, corners[i].y / 240.0 - 1.0, 2.0 * corners[i].depth - 1.0);
        glEnd();
    }
    // How many pixels of the polygon pass the depth test against what is
    // drawn (colour only: the depth buffer is left as it was).
    static int passingPixels(const WindowPoint* corners, int count) {
        glClear(GL_COLOR_BUFFER_BIT);
        glDepthMask(GL_FALSE);
        glColor3f(1, 1, 1);
        drawPolygon(corners, count);
        glDepthMask(GL_TRUE);
        int passed = 0;
        for (uint8_t v : readBackBuffer()) passed += v != 0;
        return passed / 3;
    }
};

TEST_F(PolygonDepthTest, HidesAFlatPolygonOnlyBehindEveryPixelItCouldCover) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    drawQuad(0, 320, 0.5);  // the left half at 0.5, the right half clear
    DepthTiles tiles;
    tiles.read(PixelBox{0, 0, 640, 480});
    const PixelBox all{0, 0, 640, 480};
    auto quad = [](double x0, double x1, double depthLeft, double depthRight) {
        return std::vector<WindowPoint>{
            {x0, 100, depthLeft}, {x1, 100, depthRight}, {x1, 200, depthRight}, {x0, 200, depthLeft}};
    };
    EXPECT_TRUE(tiles.hidesPolygon(quad(10, 300, 0.501, 0.501).data(), 4, all));
    EXPECT_FALSE(tiles.hidesPolygon(quad(10, 300, 0.5, 0.5).data(), 4, all)) << "level passes GL_LEQUAL";
    // Behind at one end, in front at the other.
    EXPECT_FALSE(tiles.hidesPolygon(quad(10, 300, 0.9, 0.45).data(), 4, all));
    EXPECT_TRUE(tiles.hidesPolygon(quad(10, 300, 0.9, 0.52).data(), 4, all));
    // Reaching a pixel centre past the drawn half, or within the slack of one.
    EXPECT_FALSE(tiles.hidesPolygon(quad(10, 321, 0.9, 0.9).data(), 4, all));
    EXPECT_FALSE(tiles.hidesPolygon(quad(10, 320.47, 0.9, 0.9).data(), 4, all));
    EXPECT_TRUE(tiles.hidesPolygon(quad(10, 320.4, 0.9, 0.9).data(), 4, all));
    // The same polygon where only the drawn half may be written (a scissor).
    EXPECT_TRUE(tiles.hidesPolygon(quad(10, 400, 0.9, 0.9).data(), 4, PixelBox{0, 0, 320, 480}));
    EXPECT_FALSE(tiles.hidesPolygon(quad(10, 400, 0.9, 0.9).data(), 4, PixelBox{0, 0, 321, 480}));
    // Outside the area altogether: nothing to draw.
    EXPECT_TRUE(tiles.hidesPolygon(quad(400, 500, 0.1, 0.1).data(), 4, PixelBox{0, 0, 320, 480}));
    // Where the caller has sent the polygon already, its pixels are passed
    // over: the rest decides, up to the last column the polygon reaches.
    EXPECT_TRUE(tiles.hidesPolygon(quad(10, 400, 0.9, 0.9).data(), 4, all, PixelBox{320, 0, 80, 480}));
    EXPECT_FALSE(tiles.hidesPolygon(quad(10, 400, 0.9, 0.9).data(), 4, all, PixelBox{321, 0, 79, 480}));
    EXPECT_FALSE(tiles.hidesPolygon(quad(10, 401, 0.9, 0.9).data(), 4, all, PixelBox{320, 0, 80, 480}));
    EXPECT_FALSE(tiles.hidesPolygon(quad(10, 400, 0.9, 0.9).data(), 4, all, PixelBox{320, 101, 80, 480}));

    // Only the drawn half read: what may reach past it is not known to be hidden.
    DepthTiles half;
    half.read(PixelBox{0, 0, 320, 480});
    EXPECT_TRUE(half.hidesPolygon(quad(10, 300, 0.9, 0.9).data(), 4, all));
    EXPECT_FALSE(half.hidesPolygon(quad(10, 400, 0.9, 0.9).data(), 4, all));
    EXPECT_TRUE(half.hides(PixelBox{16, 100, 200, 50}, 0.6));
    EXPECT_FALSE(half.hides(PixelBox{16, 100, 400, 50}, 0.6));
}

// Against the rasterizer itself: level occluders at random depths, then
// random polygons (slivers and steep slopes among them) just behind,
// level with or just in front of them, within a few margins or a fraction
// of a step of the depth buffer; whatever is called hidden must write no pixel, and what lies
// clearly behind must mostly be called hidden.
TEST_F(PolygonDepthTest, NothingCalledHiddenPassesTheDepthTest) {
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    std::mt19937 random(7);
    auto uniform = [&random](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    // Four level bands across the screen, each 160 pixels wide.
    const double bands[4] = {0.31, 0.47, 0.52, 0.68};
    for (int b = 0; b < 4; ++b) drawQuad(b * 160, b * 160 + 160, bands[b]);
    DepthTiles tiles;
    tiles.read(PixelBox{0, 0, 640, 480});
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    ASSERT_GT(bits, 0);
    const double step = 1.0 / double((1u << std::min(bits, 24)) - 1u);  // one step of the buffer
    // Level polygons a fraction of a step from the stored depth either way:
    // the rasterizer rounds them to the stored value, and they pass.
    for (double steps : {-1.0, -0.25, 0.0, 0.25, 0.5, 1.0, 2.0}) {
        const double depth = bands[1] + steps * step;
        const WindowPoint p[4] = {{170, 100, depth}, {300, 100, depth}, {300, 200, depth}, {170, 200, depth}};
        if (tiles.hidesPolygon(p, 4, PixelBox{0, 0, 640, 480})) {
            EXPECT_EQ(passingPixels(p, 4), 0) << steps << " steps behind, called hidden";
        }
    }
    int hidden = 0, clearlyBehind = 0, clearlyBehindHidden = 0;
    for (int i = 0; i < 240; ++i) {
        const bool steep = i % 3 == 0;
        const int band = i % 4;
        const double size = steep ? 6.0 : 60.0;
        const double x = band * 160 + uniform(0, 160 - size), y = uniform(0, 480 - size);
        const double w = uniform(0.3, size), h = uniform(0.3, size), shear = uniform(-1, 1);
        const double slope = steep ? uniform(-0.05, 0.05) : 0.0;
        // Its nearest corner from a margin in front to four behind.
        const double offset = uniform(-1, 4) * DepthTiles::kMargin;
        std::vector<WindowPoint> p = {{x, y, 0}, {x + w, y + shear, 0}, {x + w, y + h, 0}, {x, y + h + shear, 0}};
        double nearest = 1.0;
        for (WindowPoint& c : p) nearest = std::min(nearest, c.depth = slope * (c.x - x));
        for (WindowPoint& c : p) c.depth += bands[band] + offset - nearest;
        const bool called = tiles.hidesPolygon(p.data(), 4, PixelBox{0, 0, 640, 480});
        if (offset > 2 * DepthTiles::kMargin && !steep) {
            ++clearlyBehind;
            clearlyBehindHidden += called;
        }
        if (!called) continue;
        ++hidden;
        EXPECT_EQ(passingPixels(p.data(), 4), 0) << "polygon " << i << " called hidden";
    }
    EXPECT_GT(hidden, 20);
    EXPECT_EQ(clearlyBehindHidden, clearlyBehind) << "a level polygon two margins behind should be hidden";
}

}  // namespace
