// Drawing only what can be seen must not change the picture: a fixture tree
// of about two hundred rooms (wide, deep, a tall room of 2,000 files, rooms
// of one subfolder) is drawn from many camera poses both ways, by the
// culling frame and by the draw-everything frame, and the framebuffers are
// compared. Allowed differences are the crack pixels of the tilted walls:
// single pixels with no differing neighbour, at most 8 a frame; poses that
// look straight down, the start pose among them, must match exactly.
// Rooms seen only where the near plane cuts a floor away are built a few a
// frame; where a frame leaves some for later, the comparison is made once
// the culled drawing has caught up. Such rooms are drawn last as walls
// only, and those hidden behind the nearest are passed over.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/AppObjects.h"
#include "app/Application.h"
#include "app/RootPath.h"
#include "camera/Camera.h"
#include "input/DisplayFlags.h"
#include "render/Scene.h"
#include "support/GlContext.h"
#include "support/TempTree.h"
#include "world/Portal.h"
#include "world/Room.h"
#include "world/RoomTree.h"
#include "world/SizeScale.h"

namespace {

const int kWidth = 640;
const int kHeight = 480;
const size_t kMaxCrackPixels = 8;
// Pixels two drawings of one pose may differ in when they interpolate the
// same texture and fog over other triangles: a thousandth of the window.
const size_t kRoundingPixels = size_t(kWidth) * kHeight / 1000;

struct Pose {
    std::string name;
    Vector3 position;
    Vector3 angles;  // pitch, yaw, roll in degrees
    bool exact;      // straight down: no difference at all
    bool floorOn = true;
};

// Differing pixels of two RGB framebuffers, and how many of them have a
// differing neighbour (those are never crack pixels).
struct Difference {
    size_t pixels = 0;
    size_t clustered = 0;
    std::string where;
};

Difference compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    std::vector<bool> differs(size_t(kWidth) * kHeight);
    Difference d;
    for (size_t i = 0; i < differs.size(); ++i) {
        differs[i] = a[3 * i] != b[3 * i] || a[3 * i + 1] != b[3 * i + 1] || a[3 * i + 2] != b[3 * i + 2];
        if (!differs[i]) continue;
        if (++d.pixels <= 6) d.where += " (" + std::to_string(i % kWidth) + "," + std::to_string(i / kWidth) + ")";
    }
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            if (!differs[size_t(y) * kWidth + x]) continue;
            bool neighbour = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if ((dx || dy) && nx >= 0 && ny >= 0 && nx < kWidth && ny < kHeight &&
                        differs[size_t(ny) * kWidth + nx])
                        neighbour = true;
                }
            if (neighbour) ++d.clustered;
        }
    }
    return d;
}

class VisibilityCullingTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        buildTree();
        culled.rootPath = everything.rootPath = rootFolder(tree.root());
        // Data files come from the source tree's assets, as for a build.
        ASSERT_TRUE(createAppObjects(culled));
        ASSERT_TRUE(createAppObjects(everything));
        everything.scene->setDrawAll(true);
        setFixedGlState(culled.gl);
        glEnable(GL_FOG);  // as the viewer runs from its second frame on
        // One frame from the start pose builds the whole tree the full drawing shows.
        if (startsInDefaultLayout) render(everything, Pose{"start", Vector3(), Vector3(), true});
    }
    void TearDown() override {
        glDisable(GL_FOG);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_TEXTURE_2D);
        destroyAppObjects(culled);
        destroyAppObjects(everything);
    }

    virtual void buildTree() {
        tree.files("", 12);
        tree.mkdir("wide");
        tree.folders("wide", 40);
        for (int i = 0; i < 40; ++i) {
            const std::string sub = "wide/d" + std::to_string(i);
            tree.files(sub, 2);
            tree.folders(sub, 3);
            tree.files(sub + "/d1", 1);
        }
        std::string deep = "deep";
        tree.mkdir(deep);
        for (int level = 0; level < 10; ++level) {
            tree.files(deep, 3);
            deep += "/d0";
            tree.mkdir(deep);
        }
        tree.mkdir("tall");
        tree.files("tall", 2000);
        tree.folders("tall", 4);
        for (int i = 0; i < 4; ++i) {
            tree.files("tall/d" + std::to_string(i), 5);
            tree.folders("tall/d" + std::to_string(i), 1);
        }
        tree.mkdir("one");
        tree.mkdir("one/d0");
        tree.mkdir("one/d0/d0");
        tree.files("one/d0/d0", 20);
        tree.mkdir("many");
        tree.files("many", 100);
        tree.folders("many", 9);
    }

    std::vector<uint8_t> render(AppObjects& objects, const Pose& pose) {
        objects.flags.portalStencil = pose.floorOn;
        objects.scene->setDisplayOptions(displayOptionsOf(objects.flags));
        Camera camera(&pose.position, &pose.angles);
        objects.scene->forgetGlState();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        objects.scene->drawFrame(camera, *objects.reader);
        return readBackBuffer();
    }

    // Draws the pose both ways and holds the culled picture to the rule.
    void check(const Pose& pose) {
        const std::vector<uint8_t> reference = render(everything, pose);
        std::vector<uint8_t> seen = render(culled, pose);
        for (int frame = 0; frame < 100 && culled.scene->deferredBuilds() > 0; ++frame) seen = render(culled, pose);
        EXPECT_EQ(culled.scene->deferredBuilds(), 0u) << pose.name;
        const Difference d = compare(reference, seen);
        if (roundingPixels > 0) {
            EXPECT_LE(d.pixels, roundingPixels) << pose.name << ":" << d.where;
        } else if (pose.exact && !cracksStraightDown) {
            EXPECT_EQ(d.pixels, 0u) << pose.name << ":" << d.where;
        } else {
            EXPECT_EQ(d.clustered, 0u) << pose.name << ":" << d.where;
            EXPECT_LE(d.pixels, kMaxCrackPixels) << pose.name << ":" << d.where;
        }
        ++posesChecked;
    }

    Room* room(const std::string& relative) const {
        const std::string path = tree.root() + relative;
        for (Room* r = everything.rooms->firstRoom(); r; r = r->nextRoom())
            if (path == r->path()) return r;
        ADD_FAILURE() << "no room for " << relative;
        return everything.root;
    }

    // Poses in and around one room, in its own size.
    void checkAround(const std::string& relative, bool floorOn = true) {
        const Room* r = room(relative);
        const Vector3 lo = r->minCorner(), hi = r->maxCorner(), c = r->centre();
        const float w = hi.x - lo.x;
        const float h = hi.z - lo.z;
        const std::string n = relative + (floorOn ? "" : " (floor off)") + ": ";
        const Vector3 down(0, 0, 0);
        std::vector<Pose> poses = {
            {n + "centre, down", c, down, true},
            {n + "under the top, down", Vector3(c.x, c.y, hi.z - 0.1f * h), down, true},
            {n + "near the floor, down", Vector3(c.x + 0.2f * w, c.y, lo.z + 0.02f * w), down, true},
            {n + "off centre above the floor", Vector3(lo.x + 0.1f * w, hi.y - 0.2f * w, lo.z + 0.2f * w), down, true},
            {n + "oblique", c, Vector3(40, 30, 0), false},
            {n + "steep from a corner", Vector3(lo.x + 0.05f * w, lo.y + 0.05f * w, lo.z + 0.5f * h),
             Vector3(25, 0, 225), false},
            {n + "along a wall", Vector3(lo.x + 0.03f * w, c.y, lo.z + 0.3f * h), Vector3(90, 0, 0), false},
            {n + "along the floor", Vector3(c.x, lo.y + 0.1f * w, lo.z + 0.01f * w), Vector3(89, 0, 10), false},
            {n + "looking up", Vector3(c.x, c.y, lo.z + 0.3f * h), Vector3(0, 180, 0), false},
        };
        if (!r->portals().empty()) {
            const Portal& p = r->portals()[r->portals().size() / 2];
            const Vector3 o((p.nearCorner().x + p.farCorner().x) / 2, (p.nearCorner().y + p.farCorner().y) / 2,
                            p.nearCorner().z);
            const float pw = p.farCorner().x - p.nearCorner().x;
            poses.push_back({n + "just above an opening", Vector3(o.x, o.y, o.z + 0.01f * pw), down, true});
            poses.push_back({n + "on the floor in an opening", o, down, true});
            poses.push_back({n + "on the floor in an opening, oblique", o, Vector3(50, 0, 120), false});
        }
        for (Pose& pose : poses) {
            pose.floorOn = floorOn;
            check(pose);
        }
    }

    // Flies in a straight line, comparing every step; the culled scene
    // builds rooms as they come into sight.
    void fly(const std::string& name, const Vector3& from, const Vector3& to, const Vector3& angles, bool exact,
             int steps) {
        for (int i = 0; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            const Vector3 at(from.x + t * (to.x - from.x), from.y + t * (to.y - from.y), from.z + t * (to.z - from.z));
            check({name + " step " + std::to_string(i), at, angles, exact});
        }
    }

    bool hasRoom(const Scene& scene, const std::string& relative) const {
        const std::string path = tree.root() + relative;
        for (Room* r = scene.rooms().firstRoom(); r; r = r->nextRoom())
            if (path == r->path()) return true;
        return false;
    }

    TempTree tree;
    AppObjects culled;
    AppObjects everything;
    int posesChecked = 0;
    // Straight-down poses are held to the crack-pixel rule as well, not to
    // an exact match (the size layout's boxes have edges anywhere).
    bool cracksStraightDown = false;
    // When not 0: two drawings that differ only in rounding, held to at
    // most this many differing pixels, wherever they fall.
    size_t roundingPixels = 0;
    // False: no frame is drawn before the test (or a subclass's SetUp) does.
    bool startsInDefaultLayout = true;
};

TEST_F(VisibilityCullingTest, StartPoseAndPosesInsideRoomsMatchTheFullDrawing) {
    check({"start", Vector3(), Vector3(), true});
    for (const char* r : {"", "wide/", "wide/d17/", "wide/d17/d1/", "deep/d0/d0/d0/", "deep/d0/d0/d0/d0/d0/d0/",
                          "tall/", "tall/d2/", "one/d0/", "many/"})
        checkAround(r);
    EXPECT_GE(posesChecked, 100);
}

TEST_F(VisibilityCullingTest, PosesOutsideTheRoomsAndWithTheFloorOffMatch) {
    const std::vector<Pose> outside = {
        {"high above the root", Vector3(0.3f, -0.2f, 4), Vector3(), true},
        {"above the root, oblique", Vector3(0, 0, 0), Vector3(35, 0, 20), false},
        {"beside the root, level", Vector3(1.8f, 0.1f, -1.5f), Vector3(90, 0, 90), false},
        {"beside the root, looking down past it", Vector3(1.3f, 1.3f, -0.5f), Vector3(30, 0, 135), false},
        {"below the root, looking up", Vector3(0.1f, 0, -30), Vector3(0, 180, 0), false},
        {"below the root, oblique", Vector3(2, 2, -20), Vector3(150, 0, 135), false},
    };
    for (const Pose& pose : outside) check(pose);
    for (const char* r : {"", "wide/", "deep/d0/d0/d0/"}) checkAround(r, false);
    Pose start{"start (floor off)", Vector3(), Vector3(), true};
    start.floorOn = false;
    check(start);
}

TEST_F(VisibilityCullingTest, FlightsDownThroughOpeningsMatch) {
    const Room* wide = room("wide/d17/");
    const Room* deep = room("deep/d0/d0/d0/");
    const Vector3 wc = wide->centre();
    const Vector3 dc = deep->centre();
    // Straight down from the start into a room at depth 2, through two floors.
    fly("down into wide/d17", Vector3(wc.x, wc.y, 0), Vector3(wc.x, wc.y, wide->minCorner().z + 0.001f), Vector3(),
        true, 40);
    // An oblique descent into the deep chain.
    fly("oblique into deep", Vector3(dc.x + 0.5f, dc.y, 0), dc, Vector3(20, 0, 60), false, 30);
}

// The culled frame reads only the folders it shows: from the start pose a
// handful of the tree's rooms, and the rooms along a descent as it goes.
TEST_F(VisibilityCullingTest, ReadsOnlyTheFoldersItShows) {
    const size_t all = everything.rooms->roomCount();
    render(culled, {"start", Vector3(), Vector3(), true});
    const size_t atStart = culled.rooms->roomCount();
    EXPECT_LT(atStart * 4, all) << atStart << " of " << all;
    // Just above a floor the near plane cuts it away and a whole level of
    // rooms shows between its openings: they come in a few a frame.
    const Room* wide = room("wide/");
    const float w = wide->extent(0);
    const Pose nearFloor{"near the floor of wide",
                         Vector3(wide->centre().x + 0.2f * w, wide->centre().y, wide->floorZ() + 0.02f * w), Vector3(),
                         true};
    const size_t before = culled.rooms->roomCount();
    render(culled, nearFloor);
    EXPECT_GT(culled.scene->deferredBuilds(), 0u);
    EXPECT_LE(culled.rooms->roomCount() - before, 3u * Scene::kBuildsBelowCutPerFrame);
    check(nearFloor);
    // Those rooms are drawn last, nearest first, and the comparison above
    // covers the ones passed over as hidden behind the nearest.
    EXPECT_GT(culled.scene->belowCutRooms(), Scene::kBelowCutBeforeDepthRead);
    EXPECT_GT(culled.scene->belowCutHidden(), 0u);
    EXPECT_GT(culled.scene->belowCutWallsHidden(), 0u);

    // A pose deep inside a room never seen: the rooms down to it are built
    // in that frame, and the picture is the full one.
    const std::string deep = "deep/d0/d0/d0/d0/d0/d0/";
    ASSERT_FALSE(hasRoom(*culled.scene, deep));
    check({"teleported deep", room(deep)->centre(), Vector3(), true});
    EXPECT_TRUE(hasRoom(*culled.scene, deep));
    EXPECT_LT(culled.rooms->roomCount(), all);
}

}  // namespace

namespace {
TEST_F(VisibilityCullingTest, SeededPosesAnywhere) {
    unsigned seed = 12345;
    auto next = [&]() {
        seed = seed * 1103515245u + 12345u;
        return float((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    std::vector<Room*> rooms;
    for (Room* r = everything.rooms->firstRoom(); r; r = r->nextRoom()) rooms.push_back(r);
    const int count = getenv("SWEEP") ? atoi(getenv("SWEEP")) : 40;
    for (int i = 0; i < count; ++i) {
        const Room* r = rooms[size_t(next() * float(rooms.size() - 1))];
        const Vector3 lo = r->minCorner(), hi = r->maxCorner();
        const Vector3 at(lo.x + next() * (hi.x - lo.x), lo.y + next() * (hi.y - lo.y), lo.z + next() * (hi.z - lo.z));
        const bool straight = next() < 0.3f;
        Pose pose{"seeded " + std::to_string(i) + " in " + r->path(), at,
                  straight ? Vector3() : Vector3(next() * 180 - 90, next() * 360, next() * 360), straight};
        pose.floorOn = next() < 0.8f;
        check(pose);
    }
}
}  // namespace

namespace {

// A folder of 4,500 files makes a room over 100 units tall. The full
// drawing tests openings against the camera's frustum as if the eye stood
// at the origin, so it never reaches the openings in that room's floor and
// shows them black; the culled drawing shows the rooms below them.
class DeepFloorTest : public VisibilityCullingTest {
protected:
    void buildTree() override {
        tree.mkdir("tall");
        tree.files("tall", 4500);
        tree.mkdir("tall/below");
        tree.files("tall/below", 3);
    }
};

TEST_F(DeepFloorTest, RoomsUnderAnOpeningFarDownAreShown) {
    const Room* tall = room("tall/");
    ASSERT_GT(tall->extent(2), 100.0f);
    EXPECT_FALSE(hasRoom(*everything.scene, "tall/below/"));
    const Vector3 c = tall->centre();
    const Pose pose{"above the floor of tall", Vector3(c.x, c.y, tall->floorZ() + 0.05f), Vector3(), true};
    const std::vector<uint8_t> full = render(everything, pose);
    const std::vector<uint8_t> seen = render(culled, pose);
    EXPECT_TRUE(hasRoom(*culled.scene, "tall/below/"));
    const size_t centre = (size_t(kHeight / 2) * kWidth + kWidth / 2) * 3;
    EXPECT_EQ(full[centre] | full[centre + 1] | full[centre + 2], 0) << "the full drawing left it black";
    EXPECT_NE(seen[centre] | seen[centre + 1] | seen[centre + 2], 0) << "the room below is drawn";
}

}  // namespace

namespace {

// The same proof in the size layout, marks (the frames over every
// opening) included: a fixture of files of many sizes (empty ones among
// them), both drawings given the same counted totals, so rooms are laid
// out alike whichever of them are built.
class SizeLayoutCullingTest : public VisibilityCullingTest {
protected:
    void buildTree() override {
        for (int i = 0; i < 12; ++i) sized("f" + std::to_string(i), size_t(i * i * 1000));
        for (int i = 0; i < 40; ++i) {
            const std::string sub = "wide/d" + std::to_string(i);
            sized(sub + "/a", size_t(500 * i));
            sized(sub + "/b", 0);
            for (int j = 0; j < 3; ++j) sized(sub + "/d" + std::to_string(j) + "/x", size_t(100 + 900 * j * i));
        }
        std::string deep = "deep";
        for (int level = 0; level < 10; ++level) {
            sized(deep + "/g", size_t(7000 - 600 * level));
            sized(deep + "/h", 50);
            deep += "/d0";
        }
        tree.mkdir(deep);
        for (int i = 0; i < 100; ++i) sized("many/m" + std::to_string(i), size_t((i * 7919) % 20000));
        for (int i = 0; i < 9; ++i) sized("many/d" + std::to_string(i) + "/y", size_t(3000 * i));
        sized("big/huge.iso", 2000000);
        tree.mkdir("empty");
    }

    void SetUp() override {
        VisibilityCullingTest::SetUp();
        uint64_t largest = 0;
        for (const auto& t : totals)
            if (t.first != tree.root()) largest = std::max(largest, t.second);
        const std::map<std::string, uint64_t>* byPath = &totals;
        for (AppObjects* objects : {&culled, &everything}) {
            objects->rooms->setFolderBytes(
                [byPath](const std::string& path, SizeMeasure, uint64_t& bytes, bool& counted) {
                    const auto it = byPath->find(path);
                    bytes = it == byPath->end() ? 0 : it->second;
                    counted = true;
                    return true;
                });
            objects->scene->setFolderTotals([byPath](const std::string& path, SizeMeasure, uint64_t& bytes) {
                const auto it = byPath->find(path);
                bytes = it == byPath->end() ? 0 : it->second;
                return true;
            });
            objects->scene->setSizeScaleAnchor(largest);
            double shift[3];
            objects->rooms->setLayout(RoomLayout::Size, Vector3(), shift);
            while (objects->rooms->relayoutsPending() > 0) objects->rooms->relayOutSome(Vector3(), shift);
        }
        // The draw-everything frame builds what the new layout lets through.
        render(everything, Pose{"start", Vector3(), Vector3(), true});
        // Rooms' edges fall anywhere, so neighbouring boxes seen straight
        // down leave the same lone crack pixels along their seams that
        // tilted walls leave on the grid.
        cracksStraightDown = true;
    }

    // A file of `bytes`, counted into every folder above it.
    void sized(const std::string& relative, size_t bytes) {
        for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
            tree.mkdir(relative.substr(0, slash));
            totals[tree.root() + relative.substr(0, slash + 1)] += bytes;
        }
        tree.file(relative, bytes);
        totals[tree.root()] += bytes;
    }

    std::map<std::string, uint64_t> totals;
};

TEST_F(SizeLayoutCullingTest, PosesInAndAroundRoomsMatchTheFullDrawing) {
    ASSERT_EQ(everything.rooms->startRoom()->layout(), RoomLayout::Size);
    check({"start", Vector3(), Vector3(), true});
    for (const char* r : {"", "wide/", "wide/d17/", "deep/d0/d0/d0/", "many/", "big/"}) checkAround(r);
    checkAround("wide/", false);
    const Room* deep = room("deep/d0/d0/d0/");
    const Vector3 dc = deep->centre();
    fly("oblique into deep", Vector3(dc.x + 0.5f, dc.y, 0), dc, Vector3(20, 0, 60), false, 20);
    EXPECT_GE(posesChecked, 60);
}

// The size layout draws each panel as one square where the default
// layout draws a mesh of 32 triangles, and leaves out the faces of blocks
// turned away from the eye. Nothing left out may show, and the squares
// must give the mesh's picture: the draw-everything frame gives the
// picture of one drawing plainly (in "culled" here) but for pixels where
// rounding of what is interpolated across a square, or of a block's
// outline, came out otherwise, at poses above, inside and between the
// rooms, with the near plane cutting floors and blocks, straight down and
// oblique. (Without the near-plane condition on blocks, 18,000 pixels
// change; a square's texture mapped wrong changes most of the picture.)
class PlainDrawingTest : public SizeLayoutCullingTest {
protected:
    void SetUp() override {
        SizeLayoutCullingTest::SetUp();
        culled.scene->setDrawAll(true);
        culled.scene->setPlainDrawing(true);
        roundingPixels = kRoundingPixels;
    }
};

TEST_F(PlainDrawingTest, SquaresAndBlocksFacingTheEyeShowThePlainPicture) {
    check({"start", Vector3(), Vector3(), true});
    check({"start, oblique", Vector3(0.3f, -0.4f, 0.1f), Vector3(50, 0, 30), false});
    for (const char* r : {"", "wide/", "wide/d17/", "deep/d0/d0/d0/", "many/", "big/"}) checkAround(r);
    const Room* many = room("many/");
    const Vector3 mc = many->centre();
    fly("low over the blocks", Vector3(many->minCorner().x, mc.y, many->minCorner().z + 0.05f), mc, Vector3(80, 0, 90),
        false, 10);
    EXPECT_GE(posesChecked, 60);
}

}  // namespace

namespace {

// A folder of one byte among thousands of files: its cell gets the least
// share of the floor, under Scene::kFlatOpeningPixels wide from the start
// pose, so it is filled flat in its colour and its room is neither read
// nor drawn, by either frame; flying straight down onto it, it opens and
// its room is built once its opening is a few pixels wide, the two
// drawings agreeing all the way.
class FlatOpeningTest : public SizeLayoutCullingTest {
protected:
    // Rooms are built in the size layout only, as by a viewer started in it.
    FlatOpeningTest() { startsInDefaultLayout = false; }

    void buildTree() override {
        sized("huge/disc.iso", 4000000);
        for (int i = 0; i < 3000; ++i) sized("f" + std::to_string(i), 1000);
        sized("tiny/t", 1);
    }

    // The tiny folder's opening in the start room.
    const Portal& tinyOpening() {
        const Room* start = room("");
        for (const Portal& p : start->portals())
            if (p.path() == tree.root() + "tiny/") return p;
        ADD_FAILURE() << "no opening for tiny/";
        return start->portals().front();
    }
};

TEST_F(FlatOpeningTest, ATinyCellIsDrawnFlatUntilTheEyeComesNear) {
    const Portal& tiny = tinyOpening();
    const Vector3 o((tiny.nearCorner().x + tiny.farCorner().x) / 2, (tiny.nearCorner().y + tiny.farCorner().y) / 2,
                    tiny.nearCorner().z);
    const float side = tiny.farCorner().x - tiny.nearCorner().x;
    // Straight above the cell, as high as the start pose: the cell (a strip
    // along the floor's far edge) sits at the middle of the window, about a
    // pixel thin.
    const Pose above{"above the tiny cell", Vector3(o.x, o.y, 0.0f), Vector3(), true};
    check(above);
    EXPECT_FALSE(hasRoom(*culled.scene, "tiny/"));
    EXPECT_FALSE(hasRoom(*everything.scene, "tiny/"));
    // Nearer, about three pixels thin and still flat, the picture there is
    // the cell's fill in its step's colour, not a hole onto the clear colour
    // nor the floor (the tolerance is the fog's).
    const Pose nearer{"nearer the tiny cell", Vector3(o.x, o.y, 0.6f * o.z), Vector3(), true};
    check(nearer);
    EXPECT_FALSE(hasRoom(*culled.scene, "tiny/"));
    const std::vector<uint8_t> picture = render(culled, nearer);
    const size_t middle = (size_t(kHeight / 2) * kWidth + kWidth / 2) * 3;
    const float* fill = SizeScale::colour(SizeScale(totals[tree.root() + "huge/"]).step(1));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(picture[middle + size_t(c)], fill[c] * 255.0f, 24.0f) << "channel " << c;
    // Down onto it, until its opening fills the view: it opens on the way.
    fly("down onto the tiny cell", above.position, Vector3(o.x, o.y, o.z + 0.5f * side), Vector3(), true, 24);
    EXPECT_TRUE(hasRoom(*culled.scene, "tiny/"));
    EXPECT_TRUE(hasRoom(*everything.scene, "tiny/"));
}

}  // namespace

namespace {

// A root of 150 folders of many sizes, each holding a folder of its own:
// from the start pose nearly every opening is several pixels wide, far
// more rooms than a frame builds in the size layout. The first frame
// builds its budget and fills the other openings flat in their cells'
// colours (no hole onto the clear colour); the next frames build the rest,
// a budget each, and once none is left the picture is the full drawing's.
class SizeBuildBudgetTest : public SizeLayoutCullingTest {
protected:
    SizeBuildBudgetTest() { startsInDefaultLayout = false; }

    void buildTree() override {
        for (int i = 0; i < kFolders; ++i) {
            const std::string folder = "d" + std::to_string(i);
            sized(folder + "/a", size_t(1000 + 997 * i));
            sized(folder + "/inner/b", size_t(300 + 131 * i));
        }
    }

    static constexpr int kFolders = 150;
};

// Pixels of the clear colour (black): what an opening with nothing drawn
// behind it shows.
size_t clearPixels(const std::vector<uint8_t>& rgb) {
    size_t count = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        if ((rgb[i] | rgb[i + 1] | rgb[i + 2]) == 0) ++count;
    return count;
}

// What a room built in the size layout counts against its frame's budget.
size_t buildCharge(const Room& room) {
    return Scene::kSizeBuildRoomEntries + room.files().size() + room.subfolders().size();
}

// Rooms of `entries` entries each that one frame builds in the size
// layout: it takes rooms while what it has built counts less than its
// budget.
size_t roomsAFrame(size_t entries) {
    const size_t each = Scene::kSizeBuildRoomEntries + entries;
    return (Scene::kSizeBuildEntriesPerFrame + each - 1) / each;
}

TEST_F(SizeBuildBudgetTest, AFrameBuildsItsBudgetAndTheRestComeOverTheNextFrames) {
    const Pose start{"start", Vector3(), Vector3(), true};
    const std::vector<uint8_t> full = render(everything, start);
    const size_t wanted = everything.rooms->roomCount() - culled.rooms->roomCount();
    // Each folder holds a file and a folder.
    const size_t budget = roomsAFrame(2);
    ASSERT_GT(budget, 1u);
    ASSERT_GT(wanted, 3 * budget);

    size_t before = culled.rooms->roomCount();
    const std::vector<uint8_t> first = render(culled, start);
    EXPECT_EQ(culled.rooms->roomCount() - before, budget);
    EXPECT_GT(culled.scene->deferredBuilds(), 0u);
    // The openings left for later are filled, not holes.
    EXPECT_LE(clearPixels(first), clearPixels(full) + kMaxCrackPixels);
    EXPECT_GT(compare(full, first).pixels, 0u) << "the first frame shows rooms it has not built";

    int frames = 1;
    while (culled.scene->deferredBuilds() > 0 && frames < 100) {
        before = culled.rooms->roomCount();
        const std::vector<uint8_t> picture = render(culled, start);
        ++frames;
        EXPECT_LE(culled.rooms->roomCount() - before, budget) << "frame " << frames;
        EXPECT_LE(clearPixels(picture), clearPixels(full) + kMaxCrackPixels) << "frame " << frames;
    }
    EXPECT_EQ(culled.scene->deferredBuilds(), 0u);
    // Each frame used its whole budget while builds were left.
    EXPECT_LE(size_t(frames - 1) * budget, wanted);
    // Settled: the same picture as the full drawing.
    const Difference d = compare(full, render(culled, start));
    EXPECT_EQ(d.clustered, 0u) << d.where;
    EXPECT_LE(d.pixels, kMaxCrackPixels) << d.where;
    // And from an oblique pose that brings the inner rooms into view.
    check({"oblique over the folders", Vector3(0.4f, -0.3f, 0.0f), Vector3(35, 0, 20), false});
}

// Rooms of very different sizes in view at once: three folders of 2,500
// files, one of 5,000 (more than a frame's whole budget) and forty of one
// file. A frame goes on building only while what it has built counts less
// than its budget, so no frame builds the big rooms together (a count of
// rooms alone let four of them and four small ones into one frame), the
// first room of a frame is built whatever it counts (the one of 5,000
// comes in too), and the settled picture is the full drawing's.
class SizeBuildCostTest : public SizeLayoutCullingTest {
protected:
    SizeBuildCostTest() { startsInDefaultLayout = false; }

    void buildTree() override {
        for (const char* big : {"big0", "big1", "big2"}) {
            sized(std::string(big) + "/data", 3000000);
            tree.files(big, 2500);
        }
        sized("huge/data", 3000000);
        tree.files("huge", 5000);
        for (int i = 0; i < 40; ++i) sized("s" + std::to_string(i) + "/one", size_t(200000 + 5000 * i));
    }
};

TEST_F(SizeBuildCostTest, AFrameStopsBuildingOnceItsRoomsPassTheBudget) {
    const Pose start{"start", Vector3(), Vector3(), true};
    const std::vector<uint8_t> full = render(everything, start);
    ASSERT_GT(Scene::kSizeBuildEntriesPerFrame, 2 * buildCharge(*room("s0/")));
    ASSERT_LT(Scene::kSizeBuildEntriesPerFrame, buildCharge(*room("huge/")));
    int frames = 0;
    size_t mostBuilt = 0;
    do {
        const size_t before = culled.rooms->roomCount();
        const std::vector<uint8_t> picture = render(culled, start);
        ++frames;
        const size_t built = culled.rooms->roomCount() - before;
        mostBuilt = std::max(mostBuilt, built);
        EXPECT_LE(clearPixels(picture), clearPixels(full) + kMaxCrackPixels) << "frame " << frames;
        if (culled.scene->deferredBuilds() == 0) break;
        // Builds were left: the frame built at least one room, and all it
        // built but the last (the newest room) counted less than the budget.
        ASSERT_GT(built, 0u) << "frame " << frames;
        size_t beforeLast = 0;
        const Room* r = culled.rooms->firstRoom()->nextRoom();
        for (size_t k = 1; k < built; ++k, r = r->nextRoom()) beforeLast += buildCharge(*r);
        EXPECT_LT(beforeLast, Scene::kSizeBuildEntriesPerFrame) << "frame " << frames;
    } while (frames < 100);
    EXPECT_EQ(culled.scene->deferredBuilds(), 0u);
    // Small rooms still come several a frame.
    EXPECT_GE(mostBuilt, roomsAFrame(1) - 1);
    for (const char* built : {"big0/", "big1/", "big2/", "huge/", "s0/", "s39/"})
        EXPECT_TRUE(hasRoom(*culled.scene, built)) << built;
    const Difference d = compare(full, render(culled, start));
    EXPECT_EQ(d.clustered, 0u) << d.where;
    EXPECT_LE(d.pixels, kMaxCrackPixels) << d.where;
}

// The default layout builds whatever its openings show in the same frame,
// as it always has (only rooms seen below a cut floor wait): the same 150
// folders all come in the first frame.
class DefaultLayoutManyFoldersTest : public VisibilityCullingTest {
protected:
    DefaultLayoutManyFoldersTest() { startsInDefaultLayout = false; }
    void buildTree() override {
        for (int i = 0; i < 150; ++i) {
            const std::string folder = "d" + std::to_string(i);
            tree.mkdir(folder);
            tree.mkdir(folder + "/inner");
            tree.files(folder + "/inner", 1);
        }
    }
};

TEST_F(DefaultLayoutManyFoldersTest, AFrameBuildsEveryOpeningItShows) {
    const size_t before = culled.rooms->roomCount();
    const Pose start{"start", Vector3(), Vector3(), true};
    render(culled, start);
    EXPECT_GT(culled.rooms->roomCount() - before, roomsAFrame(0));
    EXPECT_EQ(culled.scene->deferredBuilds(), 0u);
    render(everything, start);
    check(start);
}

}  // namespace
