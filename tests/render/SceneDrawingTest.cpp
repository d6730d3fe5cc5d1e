// The scene's GL side: the texture and colour caches let through exactly the
// calls that change state, and drawFrame picks the room, scales the view to
// its width and leaves the modelview as it found it.
#include <GL/gl.h>

#include <cmath>
#include <memory>

#include "camera/Camera.h"
#include "folders/DirectoryReader.h"
#include "gl/GlState.h"
#include "render/Scene.h"
#include "render/SceneColours.h"
#include "support/GlContext.h"
#include "support/GlRecorder.h"
#include "support/TempTree.h"
#include "world/Room.h"
#include "world/RoomTree.h"

namespace {

class SceneDrawingTest : public GlTest {
protected:
    RoomTree rooms;
    Scene scene{hiddenGlState(), rooms, kSceneColours, kSceneColourCount, SurfaceStyle{0, 0, 0}, SurfaceStyle{0, 0, 1}};
    DirectoryReader reader;
    TempTree tree;

    Room* addRoom(const std::string& folder, Vector3 lo, Vector3 hi) {
        return scene.rooms().registerRoom(std::make_unique<Room>(folder, reader, lo, hi));
    }
};

TEST_F(SceneDrawingTest, ColourCacheLetsOnlyChangesThrough) {
    struct Case {
        std::vector<uint16_t> requests;
        size_t glCalls;
    } cases[] = {
        {{2, 2}, 1},         {{1, 2, 1}, 3}, {{3, 0xFFFF}, 0},  // out of range: ignored
        {{3, 0}, 1},                                            // an ignored request does not spoil the next
        {{0xFFFF, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        RoomTree freshRooms;
        Scene fresh(hiddenGlState(), freshRooms, kSceneColours, kSceneColourCount, SurfaceStyle{}, SurfaceStyle{});
        hiddenGlState().forget();  // the cache is the context's: start each case knowing no colour
        GlRecorder rec;
        for (uint16_t index : c.requests) fresh.setColour(index);
        EXPECT_EQ(rec.count("glColor3fv"), c.glCalls) << "first request " << c.requests[0];
    }
    GlRecorder rec;
    scene.setColour(1);
    ASSERT_EQ(rec.count("glColor3fv"), 1u);
    EXPECT_EQ(rec.named("glColor3fv")[0].args, (std::vector<double>{0, 0.7f, 0.7f}));
    EXPECT_EQ(scene.currentColour(), 1);
}

TEST_F(SceneDrawingTest, TextureCacheStartsAtZero) {
    GlRecorder rec;
    scene.bindTexture(0);
    EXPECT_EQ(rec.count("glBindTexture"), 0u);
    scene.bindTexture(7);
    scene.bindTexture(7);
    scene.bindTexture(8);
    scene.bindTexture(7);
    const std::vector<GlCall> binds = rec.named("glBindTexture");
    ASSERT_EQ(binds.size(), 3u);
    EXPECT_EQ(binds[0].args, (std::vector<double>{GL_TEXTURE_2D, 7}));
    EXPECT_EQ(binds[1].args[1], 8);
    EXPECT_EQ(binds[2].args[1], 7);
}

TEST_F(SceneDrawingTest, NoRoomMeansNoGlCall) {
    Camera camera;
    GlRecorder rec;
    scene.drawFrame(camera, reader);
    EXPECT_TRUE(rec.calls().empty());
}

// From the start position the eye is above the root room: the start room is
// drawn, scaled by 20 / 2, and the modelview comes back unchanged.
// The modelview the frame loads: the first matrix loaded after it pushes
// the caller's; empty when there is none.
std::vector<double> loadedModelview(const GlRecorder& rec) {
    const auto& calls = rec.calls();
    for (size_t k = 0; k + 1 < calls.size(); ++k)
        if (calls[k].name == "glPushMatrix" && calls[k + 1].name == "glLoadMatrixf") return calls[k + 1].args;
    return {};
}

// The frame's uniform scale: the length of the modelview's first column
// (a rotation's is 1).
double loadedScale(const GlRecorder& rec) {
    const std::vector<double> m = loadedModelview(rec);
    return m.size() == 16 ? std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]) : 0.0;
}

TEST_F(SceneDrawingTest, StartPositionDrawsRootScaledByTen) {
    Room* root = addRoom(tree.root(), Vector3(-1, -1, -1), Vector3(1, 1, 1));
    scene.rooms().setStartRoom(root);
    Camera camera;
    float before[16], after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    GlRecorder rec;
    scene.drawFrame(camera, reader);
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    // The start pose is the identity: the modelview is the scale alone.
    EXPECT_EQ(loadedModelview(rec), (std::vector<double>{10, 0, 0, 0, 0, 10, 0, 0, 0, 0, 10, 0, 0, 0, 0, 1}));
    ASSERT_FALSE(rec.calls().empty());
    EXPECT_EQ(rec.calls().back().name, "glPopMatrix");
    for (int i = 0; i < 16; ++i) EXPECT_EQ(before[i], after[i]);
}

// Without a start room the newest registered room serves.
TEST_F(SceneDrawingTest, FallsBackToNewestRoomWithoutStartRoom) {
    addRoom(tree.root(), Vector3(-1, -1, -1), Vector3(1, 1, 1));
    addRoom(tree.root(), Vector3(-3, -3, -1), Vector3(1, 1, 1));  // 4 wide, newest
    Camera camera;
    GlRecorder rec;
    scene.drawFrame(camera, reader);
    EXPECT_DOUBLE_EQ(loadedScale(rec), 5.0);
}

// The eye inside a room picks that room; only its x extent sets the scale.
TEST_F(SceneDrawingTest, ScaleFollowsTheRoomHoldingTheEyeByXExtentOnly) {
    struct Case {
        Vector3 lo, hi, eye;
        double scale;
    } cases[] = {
        {{-1, -1, -1}, {1, 1, 1}, {0, 0, -1.5f}, 10},
        {{-0.5f, -2, -1}, {0.5f, 2, 1}, {0, 0, -1.1f}, 20},  // deep in y: still 20 / 1
        {{-0.5f, -0.1f, -1}, {0.5f, 0.1f, 1}, {0, 0, -1.1f}, 20},
        {{0, 0, -1}, {0.4f, 0.4f, 1}, {0.2f, 0.2f, -1.0f}, 50},  // eye on the top face
    };
    for (const Case& c : cases) {
        RoomTree localRooms;
        Scene local(hiddenGlState(), localRooms, kSceneColours, kSceneColourCount, SurfaceStyle{}, SurfaceStyle{});
        Room* room = local.rooms().registerRoom(std::make_unique<Room>(tree.root(), reader, c.lo, c.hi));
        local.rooms().setStartRoom(nullptr);
        ASSERT_TRUE(room->containsPoint(c.eye));
        Camera camera(&c.eye, nullptr);
        GlRecorder rec;
        local.drawFrame(camera, reader);
        EXPECT_NEAR(loadedScale(rec), c.scale, 1e-4) << "width " << c.hi.x - c.lo.x;
    }
}

// The view is the inverse of the camera pose: the eye maps to the origin.
TEST_F(SceneDrawingTest, ViewIsInverseOfCameraPose) {
    Room* root = addRoom(tree.root(), Vector3(-1, -1, -1), Vector3(1, 1, 1));
    scene.rooms().setStartRoom(root);
    const Vector3 eye(0.25f, -0.5f, 2.0f);
    const Vector3 angles(30, 45, 10);
    Camera camera(&eye, &angles);
    GlRecorder rec;
    scene.drawFrame(camera, reader);
    EXPECT_EQ(rec.count("glMultMatrixf"), 5u);  // the five panel placements
    const std::vector<double> v = loadedModelview(rec);
    ASSERT_EQ(v.size(), 16u);
    for (int r = 0; r < 3; ++r) {
        const double mapped = v[r] * eye.x + v[4 + r] * eye.y + v[8 + r] * eye.z + v[12 + r];
        EXPECT_NEAR(mapped, 0.0, 1e-5);
    }
}

}  // namespace
