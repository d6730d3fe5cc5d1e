// A still camera's frame replays the commands of the frame before it
// (Scene::setReplayStill). The replayed picture must be the one drawing
// afresh gives, pixel for pixel, and the GL state cache must hold true
// after it; a replay must never outlive anything the frame depends on: the
// camera, the window's size, a display option, a room built, a folder read
// again, the layout. Poses whose frame reads the depth buffer or builds
// rooms are never kept.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/AppObjects.h"
#include "app/Application.h"
#include "app/RoomRefresh.h"
#include "app/RootPath.h"
#include "camera/Camera.h"
#include "gl/GlState.h"
#include "input/DisplayFlags.h"
#include "render/Scene.h"
#include "support/GlContext.h"
#include "support/GlRecorder.h"
#include "support/TempTree.h"
#include "world/Room.h"
#include "world/RoomTree.h"

namespace {

struct StillPose {
    std::string name;
    Vector3 position;
    Vector3 angles;  // pitch, yaw, roll in degrees
};

class StillFrameTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        buildTree();
        open(objects);
        open(everything);
        everything.scene->setDrawAll(true);
        setFixedGlState(objects.gl);
        glEnable(GL_FOG);  // as the viewer runs from its second frame on
    }

    virtual void buildTree() {
        tree.files("", 30);
        tree.folders("", 6);
        for (int i = 0; i < 6; ++i) {
            tree.files("d" + std::to_string(i), 4 + i);
            tree.folders("d" + std::to_string(i), 2);
        }
        tree.mkdir("wide");
        tree.folders("wide", 40);
        tree.mkdir("deep");
        std::string chain = "deep";
        for (int level = 0; level < 6; ++level) {
            chain += "/c";
            tree.mkdir(chain);
            tree.files(chain, 2);
        }
    }
    void TearDown() override {
        glDisable(GL_FOG);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        destroyAppObjects(objects);
        destroyAppObjects(everything);
    }

    void open(AppObjects& o) {
        o.rootPath = rootFolder(tree.root());
        ASSERT_TRUE(createAppObjects(o));
        o.scene->setReplayStill(true);
    }

    // One frame of `o` from `pose` with the display flags it holds, as the
    // viewer's loop draws it (the overlay between frames leaves the cache
    // as it likes: here, knowing nothing).
    std::vector<uint8_t> render(AppObjects& o, const StillPose& pose) {
        o.scene->setDisplayOptions(displayOptionsOf(o.flags));
        Camera camera(&pose.position, &pose.angles);
        o.scene->forgetGlState();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        o.scene->drawFrame(camera, *o.reader);
        EXPECT_EQ(o.gl.checkCacheMatchesGl(), "") << pose.name;
        return readBackBuffer();
    }

    // Frames from `pose` until one builds nothing and leaves nothing for
    // later: its picture. The frame after it may be kept.
    std::vector<uint8_t> settle(AppObjects& o, const StillPose& pose) {
        std::vector<uint8_t> picture;
        for (int i = 0; i < 40; ++i) {
            const uint64_t changes = o.rooms->changes();
            picture = render(o, pose);
            if (o.rooms->changes() == changes && o.scene->deferredBuilds() == 0) return picture;
        }
        ADD_FAILURE() << pose.name << ": still building after 40 frames";
        return picture;
    }

    // The same frame drawn afresh, the kept list set aside.
    std::vector<uint8_t> fresh(AppObjects& o, const StillPose& pose) {
        o.scene->setReplayStill(false);
        std::vector<uint8_t> picture = render(o, pose);
        o.scene->setReplayStill(true);
        return picture;
    }

    size_t replayed() const { return objects.scene->replayedFrames(); }

    TempTree tree;
    AppObjects objects;
    AppObjects everything;
};

const StillPose kStart{"start", Vector3(), Vector3()};

TEST_F(StillFrameTest, AStillCameraReplaysFromTheFourthFrameTheSamePixels) {
    render(everything, kStart);  // builds every room the full drawing shows
    const Room* d2 = objects.rooms->buildRoomAtPath(*objects.root, "d2", *objects.reader);
    ASSERT_NE(d2, nullptr);
    const Vector3 c = d2->centre();
    const std::vector<StillPose> poses = {
        kStart,
        {"oblique over the root", Vector3(0.2f, -0.1f, 0.3f), Vector3(40, 0, 30)},
        {"inside d2, down", c, Vector3()},
        {"inside d2, along a wall", Vector3(d2->minCorner().x + 0.05f * d2->extent(0), c.y, c.z), Vector3(80, 0, 10)},
        {"beside the root", Vector3(1.8f, 0.1f, -1.5f), Vector3(90, 0, 90)},
    };
    for (const StillPose& pose : poses) {
        const std::vector<uint8_t> first = settle(objects, pose);
        const size_t before = replayed();
        const std::vector<uint8_t> second = render(objects, pose);
        const std::vector<uint8_t> kept = render(objects, pose);
        EXPECT_EQ(replayed(), before) << pose.name << ": the second frame is drawn, the third drawn and kept";
        const std::vector<uint8_t> fourth = render(objects, pose);
        const std::vector<uint8_t> fifth = render(objects, pose);
        EXPECT_EQ(replayed(), before + 2) << pose.name << ": the fourth and fifth frames replay it";
        EXPECT_TRUE(first == second && second == kept && kept == fourth && fourth == fifth) << pose.name;
        EXPECT_TRUE(fourth == fresh(objects, pose)) << pose.name;
    }
    // Straight down the culled drawing equals the full one exactly: so does
    // its replay.
    settle(objects, kStart);
    render(objects, kStart);
    render(objects, kStart);
    const std::vector<uint8_t> replay = render(objects, kStart);
    ASSERT_GT(replayed(), 0u);
    EXPECT_TRUE(replay == render(everything, kStart));
}

// A replayed frame sends no draw of its own: one call of the kept list, and
// the state the overlay asks for afterwards reaches GL as the cache says.
TEST_F(StillFrameTest, AReplayedFrameIsOneCallOfTheKeptList) {
    settle(objects, kStart);
    render(objects, kStart);
    render(objects, kStart);
    GlRecorder rec;
    render(objects, kStart);
    EXPECT_EQ(rec.count("glCallList"), 1u);
    EXPECT_EQ(rec.count("glDrawArrays") + rec.count("glDrawElements"), 0u);
    EXPECT_EQ(rec.count("glNewList"), 0u);
}

// Near a floor the frame builds the rooms below it a few a frame and reads
// the depth buffer to pass over those hidden: such a frame is drawn afresh
// every time.
TEST_F(StillFrameTest, AFrameThatReadsDepthOrBuildsIsNeverReplayed) {
    const Room* wide = objects.rooms->buildRoomAtPath(*objects.root, "wide", *objects.reader);
    ASSERT_NE(wide, nullptr);
    const float w = wide->extent(0);
    const StillPose nearFloor{"near the floor of wide",
                              Vector3(wide->centre().x + 0.2f * w, wide->centre().y, wide->floorZ() + 0.02f * w),
                              Vector3()};
    render(objects, nearFloor);
    EXPECT_GT(objects.scene->deferredBuilds(), 0u) << "the first frame leaves builds for later";
    for (int i = 0; i < 12; ++i) render(objects, nearFloor);
    EXPECT_EQ(objects.scene->deferredBuilds(), 0u);
    // More rooms below the cut than are drawn before the depth read.
    ASSERT_GT(objects.scene->belowCutRooms(), Scene::kBelowCutBeforeDepthRead) << "the frame reads the depth buffer";
    EXPECT_EQ(replayed(), 0u);
}

// Each change that may alter the frame draws it afresh, with the picture
// drawing afresh gives; once things stand still again, the replay comes
// back (not while names or the default layout's size frames show: those
// are drawn per room).
TEST_F(StillFrameTest, AnyChangeOfWhatTheFrameDependsOnDrawsItAfresh) {
    struct Case {
        const char* name;
        std::function<void(AppObjects&, StillPose&)> change;
        bool replaysAgain;
    };
    const std::vector<Case> cases = {
        {"the camera moves by a hair", [](AppObjects&, StillPose& p) { p.position.x += 1e-4f; }, true},
        {"the camera turns", [](AppObjects&, StillPose& p) { p.angles.z += 0.5f; }, true},
        {"the window is resized", [](AppObjects& o, StillPose&) { o.scene->setWindowView(fitViewToWindow(640, 400)); },
         true},
        {"floors are switched off", [](AppObjects& o, StillPose&) { o.flags.portalStencil = false; }, true},
        {"names are shown", [](AppObjects& o, StillPose&) { o.flags.showNames = true; }, false},
        {"sizes are shown", [](AppObjects& o, StillPose&) { o.flags.sizeMode = true; }, false},
        {"a room out of sight is built",
         [](AppObjects& o, StillPose&) {
             ASSERT_NE(o.rooms->buildRoomAtPath(*o.root, "deep/c/c/c/c/c/c", *o.reader), nullptr);
         },
         true},
        {"the root's folder is read again with more files",
         [this](AppObjects& o, StillPose&) {
             tree.files("", 45);
             RoomRefresh::Read read = RoomRefresh::readFolder(o.rootPath, "");
             ASSERT_TRUE(read.ok) << read.why;
             RoomRefresh::apply(o, *o.root, read);
         },
         true},
        {"the layout goes by size",
         [](AppObjects& o, StillPose& p) {
             double shift[3];
             o.rooms->setLayout(RoomLayout::Size, p.position, shift);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppObjects o;
        open(o);
        StillPose pose{c.name, Vector3(0.1f, 0.05f, 0.2f), Vector3(20, 0, 15)};
        settle(o, pose);
        for (int i = 0; i < 3; ++i) render(o, pose);
        ASSERT_EQ(o.scene->replayedFrames(), 1u) << "still: replayed";
        c.change(o, pose);
        const std::vector<uint8_t> after = render(o, pose);
        EXPECT_EQ(o.scene->replayedFrames(), 1u) << "drawn afresh after the change";
        EXPECT_TRUE(after == fresh(o, pose));
        settle(o, pose);
        for (int i = 0; i < 3; ++i) render(o, pose);
        EXPECT_EQ(o.scene->replayedFrames() > 1u, c.replaysAgain);
        destroyAppObjects(o);
    }
}

// The size layout's still view: tens of thousands of blocks and a size
// frame over every opening, handed to the driver in pieces. It is kept and
// replayed like the default layout's, size frames and all, while the totals
// and the scale they are drawn by stay the same.
class SizeLayoutStillFrameTest : public StillFrameTest {
protected:
    void buildTree() override {
        // More blocks on screen than Scene::kSteadyFlushSurfaces: the frame
        // goes to the driver in pieces.
        tree.files("", 3000);
        for (int i = 0; i < 5; ++i) {
            const std::string folder = "d" + std::to_string(i);
            tree.mkdir(folder);
            tree.mkdir(folder + "/d0");
            tree.file(folder + "/a", size_t(4000 * (i + 1)));
            tree.file(folder + "/d0/b", size_t(900 * i));
            totals[folder] = uint64_t(4900 * (i + 1));
            totals[folder + "/d0"] = uint64_t(900 * i);
        }
    }

    void SetUp() override {
        StillFrameTest::SetUp();
        for (AppObjects* o : {&objects, &everything}) {
            useTotals(*o);
            o->scene->setSizeScaleAnchor(largest());
            double shift[3];
            o->rooms->setLayout(RoomLayout::Size, Vector3(), shift);
            while (o->rooms->relayoutsPending() > 0) o->rooms->relayOutSome(Vector3(), shift);
        }
    }

    // The scene reads `totals` by relative path; while lookupsFail, it
    // finds none (as while a scan runs), without being told of the change.
    void useTotals(AppObjects& o) {
        const std::string root = tree.root();
        o.scene->setFolderTotals([this, root](const std::string& path, SizeMeasure, uint64_t& bytes) {
            if (lookupsFail || path.compare(0, root.size(), root) != 0) return false;
            std::string relative = path.substr(root.size());
            if (!relative.empty() && relative.back() == '/') relative.pop_back();
            const auto it = totals.find(relative);
            if (it == totals.end()) return false;
            bytes = it->second;
            return true;
        });
    }

    uint64_t largest() const {
        uint64_t most = 0;
        for (const auto& t : totals) most = std::max(most, t.second);
        return most;
    }

    std::map<std::string, uint64_t> totals;
    bool lookupsFail = false;
};

TEST_F(SizeLayoutStillFrameTest, AStillViewReplaysItsFrameInPiecesAndSizeFramesAlike) {
    const std::vector<StillPose> poses = {
        kStart,
        {"oblique over the root", Vector3(0.2f, -0.1f, 0.3f), Vector3(40, 0, 30)},
        {"oblique, turned", Vector3(-0.2f, 0.15f, 0.25f), Vector3(30, 0, -60)},
    };
    for (const StillPose& pose : poses) {
        const std::vector<uint8_t> first = settle(objects, pose);
        GlRecorder rec;
        const std::vector<uint8_t> second = render(objects, pose);
        if (pose.name == kStart.name) {
            EXPECT_GT(rec.count("glFlush"), 0u) << "handed over in pieces";
        }
        const size_t before = replayed();
        const std::vector<uint8_t> kept = render(objects, pose);
        const std::vector<uint8_t> fourth = render(objects, pose);
        EXPECT_EQ(replayed(), before + 1) << pose.name;
        EXPECT_TRUE(first == second) << pose.name;
        EXPECT_TRUE(second == kept) << pose.name << ": the frame kept is drawn as the others";
        EXPECT_TRUE(kept == fourth) << pose.name;
        EXPECT_TRUE(fourth == fresh(objects, pose)) << pose.name;
        EXPECT_EQ(objects.gl.checkCacheMatchesGl(), "") << pose.name;
    }
}

// A new scale or new totals draw the next frame afresh, in the new
// colours; names, drawn over the finished frame, keep it from being kept.
TEST_F(SizeLayoutStillFrameTest, NewTotalsOrScaleDrawTheFrameAfresh) {
    struct Case {
        const char* name;
        std::function<void(AppObjects&)> change;
        bool recolours;
        bool replaysAgain;
    };
    const std::vector<Case> cases = {
        {"the scale is anchored anew",
         [](AppObjects& o) { o.scene->setSizeScaleAnchor(o.scene->sizeScaleAnchor() * 64); }, true, true},
        {"the totals are given anew",
         [this](AppObjects& o) {
             totals["d4"] = 1;
             useTotals(o);
         },
         true, true},
        {"names are shown", [](AppObjects& o) { o.flags.showNames = true; }, false, false},
    };
    const StillPose pose{"oblique", Vector3(0.1f, 0.05f, 0.2f), Vector3(20, 0, 15)};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppObjects o;
        open(o);
        useTotals(o);
        o.scene->setSizeScaleAnchor(largest());
        double shift[3];
        o.rooms->setLayout(RoomLayout::Size, Vector3(), shift);
        settle(o, pose);
        for (int i = 0; i < 2; ++i) render(o, pose);
        const std::vector<uint8_t> before = render(o, pose);
        ASSERT_EQ(o.scene->replayedFrames(), 1u) << "still: replayed";
        c.change(o);
        const std::vector<uint8_t> after = render(o, pose);
        EXPECT_EQ(o.scene->replayedFrames(), 1u) << "drawn afresh after the change";
        EXPECT_TRUE(after == fresh(o, pose));
        if (c.recolours) {
            EXPECT_FALSE(after == before) << "the frames show the new colours";
        }
        settle(o, pose);
        for (int i = 0; i < 3; ++i) render(o, pose);
        EXPECT_EQ(o.scene->replayedFrames() > 1u, c.replaysAgain);
        destroyAppObjects(o);
    }
}

// With a scale set, an opening whose total is not found yet is framed as
// not counted; the scan may find it without a word to the scene, so such a
// frame is never kept, and the frame after the totals come shows them.
TEST_F(SizeLayoutStillFrameTest, AFrameWithATotalNotFoundIsNeverKept) {
    lookupsFail = true;
    const StillPose pose{"oblique", Vector3(0.1f, 0.05f, 0.2f), Vector3(20, 0, 15)};
    settle(objects, pose);
    std::vector<uint8_t> uncounted;
    for (int i = 0; i < 4; ++i) uncounted = render(objects, pose);
    EXPECT_EQ(replayed(), 0u);
    lookupsFail = false;
    const std::vector<uint8_t> counted = render(objects, pose);
    EXPECT_FALSE(counted == uncounted) << "the frames show the totals found";
    EXPECT_TRUE(counted == fresh(objects, pose));
}

}  // namespace
