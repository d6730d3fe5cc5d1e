// WindowView: the frustum's half width for window sizes, and a frame that
// follows the window: exactly the first picture at 640 x 480, and the same
// scale (more or less of the world at the sides) at other sizes.
#include "gl/WindowView.h"

#include <GL/gl.h>

#include <cstring>
#include <utility>
#include <vector>

#include "app/AppObjects.h"
#include "app/Application.h"
#include "app/RootPath.h"
#include "camera/Camera.h"
#include "geometry/Matrix.h"
#include "input/Controls.h"
#include "input/DisplayFlags.h"
#include "platform/GlWindow.h"
#include "render/Scene.h"
#include "support/GlContext.h"
#include "support/GlRecorder.h"
#include "support/TempTree.h"

namespace {

TEST(WindowViewTest, HalfWidthKeepsTheFirstLook) {
    const struct {
        int width, height;
        double halfWidth;
    } cases[] = {
        {640, 480, 1.0},  {320, 240, 1.0},  {1024, 768, 1.0}, {1600, 1200, 1.0},
        {480, 480, 0.75}, {1280, 480, 2.0}, {320, 480, 0.5},  {1920, 1080, 1.0 + 1.0 / 3.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(viewHalfWidth(c.width, c.height), c.halfWidth) << c.width << "x" << c.height;
    // Every 4:3 size is exactly 1, as the first projection's.
    for (int h = 3; h < 3000; h += 3) EXPECT_EQ(viewHalfWidth(h / 3 * 4, h), 1.0) << h;
}

class WindowViewGlTest : public GlTest {};

// The frame culls with the matrices it loads; they are the very floats
// GL's own frustum, scale and product would make, so the picture is the
// one those calls drew.
TEST_F(WindowViewGlTest, TheLoadedMatricesAreGlsOwnFloatForFloat) {
    for (const auto& size : {std::pair<int, int>{640, 480}, {320, 480}, {1920, 1080}, {2560, 1440}, {333, 1000}}) {
        const double halfWidth = viewHalfWidth(size.first, size.second);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-halfWidth, halfWidth, -1, 1, 1, 1000);
        float gl[16];
        glGetFloatv(GL_PROJECTION_MATRIX, gl);
        glMatrixMode(GL_MODELVIEW);
        const WindowView view = WindowView::forWindow(size.first, size.second);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(view.projection[i], gl[i]) << size.first << "x" << size.second << " " << i;
        EXPECT_EQ(view.viewport[2], size.first);
        EXPECT_EQ(view.viewport[3], size.second);
    }
    const Vector3 positions[] = {Vector3(0, 0, 0), Vector3(0.37f, -1.21f, -7.3f), Vector3(1e-6f, 3e5f, -0.1f)};
    const Vector3 angles[] = {Vector3(0, 0, 0), Vector3(-37.5f, 12.25f, 0), Vector3(-89.9f, 181.3f, 0)};
    for (const float scale : {10.0f, 1.0f / 3.0f, 2.0e7f, 20.0f / 0.0137f}) {
        for (const Vector3& position : positions) {
            for (const Vector3& angle : angles) {
                const Camera camera(&position, &angle);
                Matrix worldToEye(camera.data());
                worldToEye.invertRigid();
                glLoadIdentity();
                glScalef(scale, scale, scale);
                glMultMatrixf(worldToEye.data());
                float gl[16], ours[16];
                glGetFloatv(GL_MODELVIEW_MATRIX, gl);
                Scene::frameModelview(scale, worldToEye, ours);
                for (int i = 0; i < 16; ++i) EXPECT_EQ(ours[i], gl[i]) << "scale " << scale << " element " << i;
            }
        }
    }
    glLoadIdentity();
}

class WindowFrameTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        tree_.folders("", 4);
        tree_.files("", 5);
        tree_.files("d1", 7);
        objects_.window = &window_;
        objects_.rootPath = rootFolder(tree_.root());
        ASSERT_TRUE(createAppObjects(objects_));
        setFixedGlState(objects_.gl);
        objects_.flags.showFps = false;  // the rate's digits change from frame to frame
    }
    void TearDown() override {
        destroyAppObjects(objects_);
        window_.resized(0, 0);
        glViewport(0, 0, 640, 480);
        setFixedGlState(hiddenGlState());
    }
    std::vector<uint8_t> frame(int width, int height) {
        window_.resized(width, height);
        uint32_t lastTick = 0;
        EXPECT_TRUE(renderFrame(objects_, lastTick));
        glFinish();
        return readBackBuffer(0, 0, width, height);
    }

    TempTree tree_;
    GlWindow window_;  // never made: its size is the one a resize recorded
    AppObjects objects_;
};

TEST_F(WindowFrameTest, AtTheFirstSizeNothingIsSetAgainAndThePictureIsTheSame) {
    const std::vector<uint8_t> first = frame(640, 480);
    {
        GlRecorder recorder;
        frame(640, 480);
        EXPECT_EQ(recorder.count("glFrustum"), 0u);
        // The frame loads its view as it stands: the whole window.
        for (const auto& call : recorder.named("glViewport"))
            EXPECT_EQ(call.args, (std::vector<double>{0, 0, 640, 480}));
    }
    // Away and back: the frustum set for 640 x 480 draws the same pixels.
    frame(320, 480);
    const std::vector<uint8_t> back = frame(640, 480);
    EXPECT_TRUE(back == first);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 640);
    EXPECT_EQ(viewport[3], 480);
}

// A window half as wide shows the middle half of the picture at the same
// scale: the same pixels as columns 160 to 479 of the 640 x 480 frame.
TEST_F(WindowFrameTest, ANarrowerWindowShowsTheMiddleAtTheSameScale) {
    objects_.flags.showCameraInfo = false;  // the overlay's places scale with the window
    const std::vector<uint8_t> wide = frame(640, 480);
    const std::vector<uint8_t> narrow = frame(320, 480);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 320);
    size_t differing = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 320; ++x) {
            const size_t n = (size_t(y) * 320 + size_t(x)) * 3;
            const size_t w = (size_t(y) * 640 + size_t(x + 160)) * 3;
            differing += std::memcmp(&narrow[n], &wide[w], 3) != 0;
        }
    // Rasterization of the same triangles shifted by whole pixels: only
    // edge pixels where the clipped triangles' rounding differs may change.
    EXPECT_LT(differing, 320u * 480u / 200u) << differing;
}

}  // namespace
