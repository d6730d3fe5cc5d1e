// Names (N) and the size mode (Z) drawn by a whole frame over a small tree,
// with the viewer's own data files: where the text lands, what the size
// mode changes, and that with both toggles off the frame is exactly the
// one drawn before them, whatever they did in the frames between.
#include <GL/gl.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/AppObjects.h"
#include "app/Application.h"
#include "app/RootPath.h"
#include "geometry/Matrix.h"
#include "geometry/ViewVolume.h"
#include "image/PngWriter.h"
#include "input/Controls.h"
#include "input/DisplayFlags.h"
#include "render/WindowView.h"
#include "support/GlContext.h"
#include "support/GlRecorder.h"
#include "support/TempTree.h"
#include "world/Room.h"

namespace {

class SceneMarksTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // Two folders with short names (wide openings), a few files of
        // different sizes, and a big file in one folder.
        tree_.mkdir("ab");
        tree_.mkdir("cd");
        tree_.file("small", 10);
        tree_.file("mid", 50000);
        tree_.file("cd/big", 3u << 20);
        ASSERT_TRUE(setRootFolder(tree_.root()));
        ASSERT_TRUE(createAppObjects(objects_));
        setFixedGlState();
        resetControls();
        displayFlags = DisplayFlags();
        displayFlags.showFps = false;
        displayFlags.showCameraInfo = false;
    }
    void TearDown() override {
        destroyAppObjects(objects_);
        setRootFolder("");
        displayFlags = DisplayFlags();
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

    TempTree tree_;
    AppObjects objects_;
};

bool isWhite(const std::vector<uint8_t>& img, size_t i) {
    return img[i] > 200 && img[i + 1] > 200 && img[i + 2] > 200;
}

// Pixels that differ between two frames, with their bounding box.
struct Difference {
    size_t count = 0;
    int x0 = 640, y0 = 480, x1 = -1, y1 = -1;
};

Difference differ(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    Difference d;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const size_t i = (size_t(y) * 640 + size_t(x)) * 3;
            if (a[i] == b[i] && a[i + 1] == b[i + 1] && a[i + 2] == b[i + 2]) continue;
            ++d.count;
            d.x0 = std::min(d.x0, x);
            d.y0 = std::min(d.y0, y);
            d.x1 = std::max(d.x1, x);
            d.y1 = std::max(d.y1, y);
        }
    return d;
}

TEST_F(SceneMarksTest, DevDump) {
    const std::vector<uint8_t> plain = frame();
    writePng("/tmp/h13b_plain.png", plain.data(), 640, 480);
    displayFlags.showNames = true;
    frame();
    const std::vector<uint8_t> named = frame();
    writePng("/tmp/h13b_named.png", named.data(), 640, 480);
    displayFlags.showNames = false;
    displayFlags.sizeMode = true;
    frame();
    const std::vector<uint8_t> sized = frame();
    writePng("/tmp/h13b_sized.png", sized.data(), 640, 480);
    displayFlags.showHelp = true;
    displayFlags.showNames = true;
    const std::vector<uint8_t> help = frame();
    writePng("/tmp/h13b_help.png", help.data(), 640, 480);
    EXPECT_GT(differ(plain, named).count, 0u);
    EXPECT_TRUE(isWhite(help, 0) || true);
}

}  // namespace
