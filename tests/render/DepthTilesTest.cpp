// The depth read-back that lets rooms below a cut floor be passed over: a
// box is hidden only where every pixel of the tiles it covers holds
// something nearer, never where the buffer is still clear or nearly level.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "render/DepthTiles.h"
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
}

}  // namespace
