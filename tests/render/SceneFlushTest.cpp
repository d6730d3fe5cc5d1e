// The scene hands queued drawing to the driver every kFlushSurfaces panels
// and blocks, counted across rooms and frames, and never in between.
#include <GL/gl.h>

#include <memory>

#include "app/SceneColours.h"
#include "folders/DirectoryReader.h"
#include "geometry/Frustum.h"
#include "render/Scene.h"
#include "support/GlContext.h"
#include "support/GlRecorder.h"
#include "support/TempTree.h"
#include "world/Room.h"

namespace {

class SceneFlushTest : public GlTest {
protected:
    Scene scene{kSceneColours, kSceneColourCount, SurfaceStyle{0, 0, 0}, SurfaceStyle{0, 0, 1}};
};

TEST_F(SceneFlushTest, FlushesEachTimeTheCountReachesTheThreshold) {
    const size_t k = Scene::kFlushSurfaces;
    struct Case {
        std::vector<size_t> batches;
        size_t flushes;
    } cases[] = {
        {{k - 1}, 0},
        {{k}, 1},
        {{k - 1, 1}, 1},        // counted across calls
        {{k, k - 1}, 1},        // the count starts again after a flush
        {{k, k}, 2},
        {{3 * k}, 1},           // one big room: one flush, not three
        {{0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        Scene fresh(kSceneColours, kSceneColourCount, SurfaceStyle{0, 0, 0}, SurfaceStyle{0, 0, 1});
        GlRecorder rec;
        for (size_t n : c.batches) fresh.surfacesQueued(n);
        EXPECT_EQ(rec.count("glFlush"), c.flushes) << c.batches.size() << " batches";
    }
}

TEST_F(SceneFlushTest, RoomDrawingCountsItsPanelsAndBlocks) {
    TempTree tree;
    // Five panels and the blocks make exactly one threshold's worth.
    tree.files("", int(Scene::kFlushSurfaces) - Room::PanelCount);
    DirectoryReader reader;
    Room* room = scene.registerRoom(
        std::make_unique<Room>(tree.root(), reader, Vector3(-1, -1, -1), Vector3(1, 1, 1), scene));
    const Frustum eyeFrustum(-1, 1, -1, 1, 1, 100);

    GlRecorder rec;
    room->draw(eyeFrustum, scene, reader);
    ASSERT_EQ(rec.count("glFlush"), 1u);
    // The flush comes after everything the room drew.
    EXPECT_EQ(rec.names().back(), "glFlush");
    room->draw(eyeFrustum, scene, reader);
    EXPECT_EQ(rec.count("glFlush"), 2u);
}

}  // namespace
