// The scene hands queued drawing to the driver every kSteadyFlushSurfaces
// panels, blocks and opening marks, counted across rooms within a frame,
// and never in between; in a frame that builds rooms it hands over every
// kFlushSurfaces and waits for the driver every kFinishDraws draws; a view
// heavier than the steady threshold goes every kHeavyFlushSurfaces.
#include <GL/gl.h>

#include <memory>
#include <string>

#include "camera/Camera.h"
#include "folders/DirectoryReader.h"
#include "geometry/Frustum.h"
#include "input/DisplayFlags.h"
#include "render/RoomPainter.h"
#include "render/Scene.h"
#include "render/SceneColours.h"
#include "support/GlContext.h"
#include "support/GlRecorder.h"
#include "support/TempTree.h"
#include "world/Room.h"
#include "world/RoomTree.h"

namespace {

class SceneFlushTest : public GlTest {
protected:
    RoomTree roomTree;
    Scene scene{hiddenGlState(),      roomTree, kSceneColours, kSceneColourCount, SurfaceStyle{0, 0, 0},
                SurfaceStyle{0, 0, 1}};
};

TEST_F(SceneFlushTest, FlushesEachTimeTheCountReachesTheThreshold) {
    // Outside a frame nothing is built: the steady threshold holds.
    const size_t k = Scene::kSteadyFlushSurfaces;
    const size_t heavy = Scene::kHeavyFlushSurfaces;  // once more than k were sent
    struct Case {
        std::vector<size_t> batches;
        size_t flushes;
    } cases[] = {
        {{k - 1}, 0},        {{k}, 1},    {{k - 1, 1}, 1},  // counted across calls
        {{k, heavy - 1}, 1},                                // the count starts again after a flush
        {{k, heavy}, 2},     {{k, k}, 2}, {{3 * k}, 1},     // one big room: one flush, not three
        {{0, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        RoomTree freshRooms;
        Scene fresh(hiddenGlState(), freshRooms, kSceneColours, kSceneColourCount, SurfaceStyle{0, 0, 0},
                    SurfaceStyle{0, 0, 1});
        GlRecorder rec;
        for (size_t n : c.batches) fresh.surfacesQueued(n);
        EXPECT_EQ(rec.count("glFlush"), c.flushes) << c.batches.size() << " batches";
    }
}

TEST_F(SceneFlushTest, RoomDrawingCountsItsPanelsAndBlocks) {
    TempTree tree;
    // Five panels and the blocks make exactly one threshold's worth.
    tree.files("", int(Scene::kSteadyFlushSurfaces) - Room::PanelCount);
    DirectoryReader reader;
    Room* room =
        scene.rooms().registerRoom(std::make_unique<Room>(tree.root(), reader, Vector3(-1, -1, -1), Vector3(1, 1, 1)));
    const Frustum eyeFrustum(-1, 1, -1, 1, 1, 100);

    GlRecorder rec;
    RoomPainter(scene).draw(*room, eyeFrustum, reader);
    ASSERT_EQ(rec.count("glFlush"), 1u);
    // The flush comes after everything the room drew.
    EXPECT_EQ(rec.names().back(), "glFlush");
    RoomPainter(scene).draw(*room, eyeFrustum, reader);
    EXPECT_EQ(rec.count("glFlush"), 2u);
}

// Every opening is marked in the stencil, seen or not, and each mark is a
// draw the driver keeps until the hand-over: a room of many subfolders must
// count them, or its marks pile up unflushed.
TEST_F(SceneFlushTest, OpeningMarksCountTowardsTheFlush) {
    TempTree tree;
    tree.folders("", int(Scene::kSteadyFlushSurfaces));
    DirectoryReader reader;
    Room* room =
        scene.rooms().registerRoom(std::make_unique<Room>(tree.root(), reader, Vector3(-1, -1, -1), Vector3(1, 1, 1)));
    ASSERT_EQ(room->portals().size(), Scene::kSteadyFlushSurfaces);
    // A frustum that starts far beyond the room: no opening is seen, so no
    // room is built or drawn below, yet the floor marks all of them.
    const Frustum nothingSeen(-1, 1, -1, 1, 1000, 2000);
    GlRecorder rec;
    RoomPainter(scene).draw(*room, nothingSeen, reader);
    EXPECT_EQ(scene.rooms().roomCount(), 1u);
    EXPECT_EQ(rec.count("glBegin"), Scene::kSteadyFlushSurfaces);
    EXPECT_EQ(rec.count("glFlush"), 1u);
}

// The first frame of a whole tree builds it while drawing it; there, every
// kFinishDraws draws, the hand-over waits for the driver, so what the
// driver keeps per draw is given back as the frame goes on. A batch of
// blocks weighs far less than a draw per block. A frame that builds nothing
// and draws fewer than kSteadyFlushSurfaces surfaces goes to the driver in
// one piece, at the frame's end.
TEST_F(SceneFlushTest, AFrameThatBuildsRoomsWaitsForTheDriverEveryThresholdOfDraws) {
    struct Case {
        const char* what;
        int files;
        int folders;
        bool waits;
    } cases[] = {
        // The root's opening marks alone are more than kFinishDraws draws;
        // with no blocks, the wait comes before any flush is due.
        {"many openings", 0, int(Scene::kFlushSurfaces), true},
        // Surfaces past the flush threshold, but the blocks' two batches
        // weigh far less than kFinishDraws.
        {"many blocks", int(Scene::kFlushSurfaces) + 44, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        tree.files("", c.files);
        tree.folders("", c.folders);
        DirectoryReader reader;
        // A block list that is not 0 sends blocks in batches (the list
        // itself is never called; the batches are vertex arrays).
        RoomTree freshRooms;
        Scene fresh(hiddenGlState(), freshRooms, kSceneColours, kSceneColourCount, SurfaceStyle{0, 0, 0},
                    SurfaceStyle{1, 0, 1});
        Room* root = fresh.rooms().registerRoom(
            std::make_unique<Room>(tree.root(), reader, Vector3(-1, -1, -1), Vector3(1, 1, 1)));
        fresh.rooms().setStartRoom(root);
        fresh.setDrawAll(true);
        const Camera camera;
        {
            GlRecorder rec;
            fresh.drawFrame(camera, reader);
            ASSERT_GT(fresh.rooms().roomCount(), 1u);  // the frame built rooms
            if (c.waits) {
                EXPECT_GE(rec.count("glFinish"), 1u);
                EXPECT_EQ(rec.count("glFlush"), 0u);
            } else {
                EXPECT_EQ(rec.count("glFinish"), 0u);
                EXPECT_EQ(rec.count("glFlush"), 1u);
            }
        }
        const size_t built = fresh.rooms().roomCount();
        GlRecorder rec;
        // Together more surfaces than the steady threshold: each frame's
        // count starts again, since the frame before was handed over whole.
        const int frames = 20;
        ASSERT_GT(size_t(frames * (c.files + c.folders)), Scene::kSteadyFlushSurfaces);  // a block or mark each
        for (int f = 0; f < frames; ++f) fresh.drawFrame(camera, reader);
        EXPECT_EQ(fresh.rooms().roomCount(), built);
        EXPECT_EQ(rec.count("glFinish"), 0u);
        EXPECT_EQ(rec.count("glFlush"), 0u);
    }
}

// A view heavier than the steady threshold (rooms of many openings and
// blocks) goes in pieces of kHeavyFlushSurfaces, so the rasterizer can
// start before the traversal ends: from the frame after a heavy one, and
// in the first heavy frame after light ones once it has passed the steady
// threshold.
TEST_F(SceneFlushTest, AHeavyViewIsHandedOverInSmallerPieces) {
    TempTree tree;
    const int rooms = 40, files = 120;
    for (int i = 0; i < rooms; ++i) {
        tree.mkdir("d" + std::to_string(i));
        tree.files("d" + std::to_string(i), files);
    }
    DirectoryReader reader;
    RoomTree freshRooms;
    Scene fresh(hiddenGlState(), freshRooms, kSceneColours, kSceneColourCount, SurfaceStyle{0, 0, 0},
                SurfaceStyle{1, 0, 1});
    Room* root =
        fresh.rooms().registerRoom(std::make_unique<Room>(tree.root(), reader, Vector3(-1, -1, -1), Vector3(1, 1, 1)));
    fresh.rooms().setStartRoom(root);
    fresh.setDrawAll(true);
    const Camera camera;
    fresh.drawFrame(camera, reader);  // builds every room
    ASSERT_EQ(fresh.rooms().roomCount(), size_t(rooms) + 1);
    // Each room reports its panels and blocks at once, its marks one by one.
    const size_t perFrame = size_t(rooms) * (Room::PanelCount + files) + Room::PanelCount + rooms;
    ASSERT_GT(perFrame, 2 * Scene::kSteadyFlushSurfaces);
    const size_t largestReport = Room::PanelCount + files;
    for (int frame = 0; frame < 2; ++frame) {
        GlRecorder rec;
        fresh.drawFrame(camera, reader);
        EXPECT_GE(rec.count("glFlush"), perFrame / (Scene::kHeavyFlushSurfaces + largestReport)) << frame;
        EXPECT_LE(rec.count("glFlush"), perFrame / Scene::kHeavyFlushSurfaces) << frame;
    }
    // A light frame (the culled view looking up, away from every room), then the heavy view again.
    fresh.setDrawAll(false);
    const Vector3 up(180, 0, 0);
    const Camera away(nullptr, &up);
    fresh.drawFrame(away, reader);
    fresh.setDrawAll(true);
    GlRecorder rec;
    fresh.drawFrame(camera, reader);
    const size_t rest = perFrame - Scene::kSteadyFlushSurfaces;
    EXPECT_GE(rec.count("glFlush"), 1 + rest / (Scene::kHeavyFlushSurfaces + largestReport));
    EXPECT_LE(rec.count("glFlush"), 1 + rest / Scene::kHeavyFlushSurfaces);
}

}  // namespace
