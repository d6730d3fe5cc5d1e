// Portals: the visibility test against the eye-space frustum, the stencil
// quad's corners, and building the room behind an opening.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "camera/Camera.h"
#include "folders/DirectoryReader.h"
#include "geometry/Frustum.h"
#include "platform/QuitPoller.h"
#include "platform/QuitRequest.h"
#include "render/RoomPainter.h"
#include "render/Scene.h"
#include "render/SceneColours.h"
#include "support/GlContext.h"
#include "support/GlRecorder.h"
#include "support/TempTree.h"
#include "world/Portal.h"
#include "world/Room.h"
#include "world/RoomTree.h"

namespace {

const SurfaceStyle kPortalRoomStyle{11, 12, 0};
const SurfaceStyle kPortalBlockStyle{21, 22, 1};

struct VisibilityCase {
    const char* what;
    Vector3 nearCorner;
    Vector3 farCorner;
    bool visible;
};

}  // namespace

TEST(PortalTest, VisibleUnlessAllCornersLieBehindOnePlane) {
    const Frustum frustum(-1, 1, -1, 1, 1, 100);  // the camera's eye-space frustum
    const VisibilityCase cases[] = {
        {"in the middle", {-1, -1, -50}, {1, 1, -50}, true},
        {"beyond the far plane", {-1, -1, -150}, {1, 1, -150}, false},
        {"between eye and near plane", {-0.1f, -0.1f, -0.5f}, {0.1f, 0.1f, -0.5f}, false},
        {"behind the eye", {-1, -1, 5}, {1, 1, 5}, false},
        {"one corner inside", {-10, -10, -50}, {1000, 1000, -50}, true},
        {"covering the whole view", {-1000, -1000, -50}, {1000, 1000, -50}, true},
        {"left of the view", {-300, -1, -50}, {-200, 1, -50}, false},
        {"above the view", {-1, 60, -50}, {1, 70, -50}, false},
        {"on the far plane", {-1, -1, -100}, {1, 1, -100}, true},
        {"root floor, single opening", {-0.4f, -0.4f, -1.8f}, {0.4f, 0.4f, -1.8f}, true},
    };
    for (const VisibilityCase& c : cases) {
        const Portal portal(c.farCorner, c.nearCorner, "x/");
        EXPECT_EQ(portal.isVisible(frustum), c.visible) << c.what;
    }
}

TEST(PortalTest, StartsWithoutChildRoomAndKeepsItsCornersAndPath) {
    Portal portal(Vector3(0.4f, 0.5f, -1.8f), Vector3(-0.4f, -0.3f, -1.8f), "root/sub/");
    EXPECT_FALSE(portal.hasChildRoom());
    EXPECT_EQ(portal.childRoom(), nullptr);
    EXPECT_EQ(portal.path(), "root/sub/");
    EXPECT_FLOAT_EQ(portal.farCorner().y, 0.5f);
    EXPECT_FLOAT_EQ(portal.nearCorner().y, -0.3f);
}

TEST(PortalTest, BuildChildRoomHangsTheRoomUnderTheOpeningAndRegistersIt) {
    TempTree tree;
    tree.mkdir("sub");
    tree.files("sub", 2);
    DirectoryReader reader;
    RoomTree rooms;
    Scene scene(hiddenGlState(), rooms, kSceneColours, kSceneColourCount, kPortalRoomStyle, kPortalBlockStyle);
    Room* root =
        scene.rooms().registerRoom(std::make_unique<Room>(tree.root(), reader, Vector3(-1, -1, -1), Vector3(1, 1, 1)));
    ASSERT_EQ(root->portals().size(), 1u);
    Portal& opening = root->portals()[0];
    scene.rooms().buildChild(opening, reader);

    ASSERT_TRUE(opening.hasChildRoom());
    Room* child = opening.childRoom();
    EXPECT_EQ(scene.rooms().firstRoom(), child);
    EXPECT_EQ(child->nextRoom(), root);
    EXPECT_EQ(std::string(child->path()), tree.root() + "sub/");
    EXPECT_EQ(child->files().size(), 2u);
    EXPECT_NEAR(child->minCorner().x, -0.4f, 1e-5f);
    EXPECT_NEAR(child->maxCorner().x, 0.4f, 1e-5f);
    EXPECT_NEAR(child->minCorner().y, -0.4f, 1e-5f);
    EXPECT_NEAR(child->maxCorner().y, 0.4f, 1e-5f);
    EXPECT_FLOAT_EQ(child->maxCorner().z, root->minCorner().z);
}

// A room under an opening keeps no path of its own: it is made from the
// parent chain. Each level down, the opening, the room behind it and the
// parent's childPath must all name the same folder, and the room must list it.
TEST(PortalTest, RoomsBuiltThroughOpeningsNameTheirFolderFromTheParentChain) {
    TempTree tree;
    const std::vector<std::string> names = {"first", std::string(200, 'x'), "a b", "last"};
    std::string rel;
    for (const std::string& name : names) {
        rel += name + "/";
        tree.mkdir(rel);
        tree.mkdir(rel + "sibling-" + name.substr(0, 3));  // a second opening at each level
    }
    tree.file(rel + "inside");
    DirectoryReader reader;
    RoomTree rooms;
    Scene scene(hiddenGlState(), rooms, kSceneColours, kSceneColourCount, kPortalRoomStyle, kPortalBlockStyle);
    Room* room =
        scene.rooms().registerRoom(std::make_unique<Room>(tree.root(), reader, Vector3(-1, -1, -1), Vector3(1, 1, 1)));
    std::string expected = tree.root();
    for (const std::string& name : names) {
        expected += name + "/";
        Portal* step = nullptr;
        for (size_t k = 0; k < room->portals().size(); ++k) {
            if (room->subfolders()[k].name == name) step = &room->portals()[k];
        }
        ASSERT_NE(step, nullptr) << name;
        EXPECT_EQ(step->path(), expected);
        EXPECT_EQ(room->childPath(size_t(step - room->portals().data())), expected);
        scene.rooms().buildChild(*step, reader);
        ASSERT_TRUE(step->hasChildRoom());
        room = step->childRoom();
        EXPECT_EQ(room->path(), expected);
    }
    ASSERT_EQ(room->files().size(), 1u);
    EXPECT_EQ(room->files()[0].name, "inside");
    EXPECT_EQ(scene.rooms().roomCount(), names.size() + 1);
}

TEST(PortalTest, VanishedSubfolderStillGetsAnEmptyRoom) {
    QuitPoller quitPoller;  // the application's, for the room building
    TempTree tree;
    DirectoryReader reader;
    RoomTree rooms;
    Scene scene(hiddenGlState(), rooms, kSceneColours, kSceneColourCount, kPortalRoomStyle, kPortalBlockStyle);
    Portal portal(Vector3(0.4f, 0.4f, -1.8f), Vector3(-0.4f, -0.4f, -1.8f), tree.path("gone/"));
    scene.rooms().buildChild(portal, reader);
    ASSERT_TRUE(portal.hasChildRoom());
    EXPECT_TRUE(portal.childRoom()->files().empty());
    EXPECT_TRUE(portal.childRoom()->portals().empty());
    EXPECT_EQ(scene.rooms().firstRoom(), portal.childRoom());
}

class PortalGlTest : public GlTest {};

TEST_F(PortalGlTest, StencilQuadRunsAroundTheRectangleInWorldUnits) {
    const Portal portal(Vector3(0.6f, 0.8f, -1.8f), Vector3(-0.2f, 0.1f, -1.8f), "x/");
    GlRecorder rec;
    RoomPainter::drawStencilQuad(portal);
    const std::vector<std::string> expectedNames = {"glBegin",    "glVertex3f", "glVertex3f",
                                                    "glVertex3f", "glVertex3f", "glEnd"};
    ASSERT_EQ(rec.names(), expectedNames);
    EXPECT_EQ(rec.calls()[0].args[0], GL_QUADS);
    const float expected[4][3] = {{-0.2f, 0.1f, -1.8f}, {-0.2f, 0.8f, -1.8f}, {0.6f, 0.8f, -1.8f}, {0.6f, 0.1f, -1.8f}};
    for (int k = 0; k < 4; ++k) {
        const GlCall& v = rec.calls()[size_t(k) + 1];
        EXPECT_FLOAT_EQ(float(v.args[0]), expected[k][0]) << k;
        EXPECT_FLOAT_EQ(float(v.args[1]), expected[k][1]) << k;
        EXPECT_FLOAT_EQ(float(v.args[2]), expected[k][2]) << k;
    }
}

namespace {

// Asks for the quit on its n-th call, the way the window layer's poller
// does when it finds a close among the events.
int gPollsBeforeQuit = 0;
void quitOnNthPoll() {
    if (--gPollsBeforeQuit == 0) requestQuit();
}

class PortalQuitTest : public GlTest {
protected:
    void TearDown() override { clearQuitRequest(); }
    size_t roomCount() const {
        size_t count = 0;
        for (const Room* r = scene.rooms().firstRoom(); r; r = r->nextRoom()) ++count;
        return count;
    }
    void SetUp() override {
        GlTest::SetUp();
        // The frame that reads every folder it can reach, where a long
        // first frame is most likely.
        scene.setDrawAll(true);
        rooms.setStopCheck([this] { return quitPoller.quitRequested(); });
    }
    QuitPoller quitPoller;  // the application's, for the room building
    TempTree tree;
    DirectoryReader reader;
    RoomTree rooms;
    Scene scene{hiddenGlState(), rooms, kSceneColours, kSceneColourCount, kPortalRoomStyle, kPortalBlockStyle};
    Camera camera;
};

}  // namespace

// A quit asked for in the middle of a first frame stops the building of
// rooms at once; the frame ends with what it has, and nothing more is
// listed until the flag is cleared.
TEST_F(PortalQuitTest, AQuitDuringAFrameStopsTheRoomBuildsAtOnce) {
    tree.folders("", 6);
    Room* top =
        scene.rooms().registerRoom(std::make_unique<Room>(tree.root(), reader, Vector3(-1, -1, -1), Vector3(1, 1, 1)));
    scene.rooms().setStartRoom(top);
    quitPoller.setInterval(0);
    // A room's build asks once and its drawing once: two rooms built and
    // drawn, the fourth poll finds the quit.
    gPollsBeforeQuit = 4;
    quitPoller.setPoll(quitOnNthPoll);
    scene.drawFrame(camera, reader);
    EXPECT_TRUE(quitFlagSet());
    EXPECT_EQ(roomCount(), 3u);  // the root and two of its six

    scene.drawFrame(camera, reader);  // still quitting: nothing new
    EXPECT_EQ(roomCount(), 3u);

    quitPoller.setPoll(nullptr);
    clearQuitRequest();
    scene.drawFrame(camera, reader);
    EXPECT_EQ(roomCount(), 7u);
}

// A refresh's listing: a subfolder gone loses its opening and its built
// room (with the rooms below) is detached, keeping its path but holding no
// point; a new one gets an opening after the kept ones, whose rooms keep
// their names and hang at their (moved) openings; on the size layout too.
TEST(PortalTest, OpeningsFollowARefreshedListing) {
    for (const RoomLayout layout : {RoomLayout::Grid, RoomLayout::Size}) {
        SCOPED_TRACE(layout == RoomLayout::Grid ? "grid" : "size");
        TempTree tree;
        tree.mkdir("keep");
        tree.file("keep/inside", 10);
        tree.mkdir("gone");
        tree.mkdir("gone/below");
        tree.file("f", 10);
        DirectoryReader reader;
        RoomTree rooms;
        Room* root =
            rooms.registerRoom(std::make_unique<Room>(tree.root(), reader, Vector3(-1, -1, -1), Vector3(1, 1, 1)));
        rooms.setStartRoom(root);
        double shift[3];
        rooms.setLayout(layout, Vector3(0, 0, 5), shift);
        Room* keep = rooms.buildRoomAtPath(*root, "keep", reader);
        Room* below = rooms.buildRoomAtPath(*root, "gone/below", reader);
        ASSERT_NE(keep, nullptr);
        ASSERT_NE(below, nullptr);
        const Room* gone = below->parent();
        const Vector3 inGone = gone->centre();
        ASSERT_EQ(rooms.roomAt(inGone), gone);

        const DirEntryArray files{DirEntry{"f", 10, 4096}};
        const DirEntryArray folders{DirEntry{"new", 0, 0}, DirEntry{"keep", 0, 0}, DirEntry{"other", 0, 0}};
        rooms.replaceListing(*root, files, folders, Vector3(0, 0, 5), shift);

        ASSERT_EQ(root->subfolders().size(), 3u);
        ASSERT_EQ(root->portals().size(), 3u);
        EXPECT_EQ(root->subfolders()[0].name, "keep") << "kept openings come first, in their order";
        EXPECT_EQ(root->subfolders()[1].name, "new");
        EXPECT_EQ(root->subfolders()[2].name, "other");
        EXPECT_EQ(root->portals()[0].childRoom(), keep);
        EXPECT_FALSE(root->portals()[1].hasChildRoom());
        EXPECT_EQ(keep->path(), tree.root() + "keep/");
        EXPECT_EQ(root->portals()[0].path(), tree.root() + "keep/");
        EXPECT_EQ(root->portals()[2].path(), tree.root() + "other/");
        for (const Room* r : std::vector<const Room*>{gone, below}) {
            EXPECT_TRUE(r->detached());
            EXPECT_NE(rooms.roomAt(r->centre()), r);
        }
        EXPECT_FALSE(keep->detached());
        EXPECT_EQ(gone->path(), tree.root() + "gone/");
        EXPECT_EQ(below->path(), tree.root() + "gone/below/");
        EXPECT_EQ(rooms.roomAt(keep->centre()), keep);
        for (const Portal& p : root->portals()) {
            if (!p.hasChildRoom()) continue;
            EXPECT_EQ(p.nearCorner().x, p.childRoom()->minCorner().x);
            EXPECT_EQ(p.farCorner().y, p.childRoom()->maxCorner().y);
        }
        // The new opening leads to its folder's room.
        tree.mkdir("new");
        Room* fresh = rooms.buildRoomAtPath(*root, "new", reader);
        ASSERT_NE(fresh, nullptr);
        EXPECT_EQ(fresh->path(), tree.root() + "new/");
        EXPECT_EQ(rooms.buildRoomAtPath(*root, "gone", reader), nullptr);
    }
}
