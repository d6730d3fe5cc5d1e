// Room drawing on the hidden GL context: the order of GL calls (child rooms
// through visible openings, stencil marks, the cut floor, walls, blocks),
// the portalStencil toggle, lazy building of child rooms, the stencil buffer
// left clean, and what ends up on screen.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "folders/DirectoryReader.h"
#include "geometry/Frustum.h"
#include "gl/DisplayLists.h"
#include "gl/GlState.h"
#include "input/DisplayFlags.h"
#include "render/RoomPainter.h"
#include "render/Scene.h"
#include "support/GlContext.h"
#include "support/GlRecorder.h"
#include "support/RoomGlTest.h"
#include "support/TempTree.h"
#include "world/Room.h"
#include "world/RoomTree.h"

namespace {

const float* const kColours = kRoomTestColours;

class RoomDrawingTest : public RoomGlTest {
protected:
    static size_t registered(const Scene& s) {
        size_t n = 0;
        for (Room* r = s.rooms().firstRoom(); r; r = r->nextRoom()) ++n;
        return n;
    }

    RoomTree rooms;
    Scene scene{hiddenGlState(), rooms, kColours, 3, SurfaceStyle{11, 12, 0}, SurfaceStyle{21, 22, 1}};
};

using Names = std::vector<std::string>;

void append(Names& out, const Names& more) { out.insert(out.end(), more.begin(), more.end()); }

// The GL calls of one room with its stencil on, without what its child rooms
// draw. firstStyle: whether the room's panels are the first to ask for their
// colour and texture (later ones hit the GL state cache). Every state change
// is a real one, so the cache lets each through; the two stencil passes set
// their state in the cache's one order (stencil, then the write masks). A
// room that marks no opening draws its floor plainly: with nothing marked
// the cut passes the whole floor, and the stencil stays 0.
// The blocks' client arrays are turned on by the frame's first batch and
// stay on (arraysOn: an earlier room's batch has turned them on).
Names roomCalls(int openings, int blocks, bool firstStyle, bool blockStyleCached, bool arraysOn = false) {
    Names n;
    if (openings > 0) append(n, {"glEnable", "glStencilFunc", "glStencilOp", "glDepthMask", "glColorMask"});
    for (int k = 0; k < openings; ++k)
        append(n, {"glBegin", "glVertex3f", "glVertex3f", "glVertex3f", "glVertex3f", "glEnd"});
    append(n, {"glPushMatrix", "glTranslatef", "glScalef"});
    if (openings > 0) append(n, {"glStencilFunc", "glStencilOp", "glDepthMask", "glColorMask"});
    append(n, {"glPushMatrix", "glMultMatrixf"});
    if (firstStyle) append(n, {"glColor3fv", "glBindTexture"});
    append(n, {"glCallList", "glPopMatrix"});
    if (openings > 0) n.push_back("glDisable");
    for (int wall = 0; wall < 4; ++wall) append(n, {"glPushMatrix", "glMultMatrixf", "glCallList", "glPopMatrix"});
    // The blocks go out together as one vertex array.
    if (blocks > 0) {
        if (!blockStyleCached) append(n, {"glBindTexture", "glColor3fv"});
        if (!arraysOn) append(n, {"glEnableClientState", "glEnableClientState"});
        append(n, {"glTexCoordPointer", "glVertexPointer", "glDrawArrays"});
    }
    n.push_back("glPopMatrix");
    return n;
}

std::vector<double> toDoubles(const float* values, int count) { return std::vector<double>(values, values + count); }

}  // namespace

TEST_F(RoomDrawingTest, DrawsChildRoomsThenStencilMarksThenFloorWallsAndBlocks) {
    tree.folders("", 2);
    tree.files("", 2);
    Room* root = makeRoot(scene);
    ASSERT_EQ(root->portals().size(), 2u);
    ASSERT_EQ(root->blocks().size(), 2u);

    GlRecorder rec;
    RoomPainter(scene).draw(*root, eyeFrustum, reader);

    Names expected = roomCalls(0, 0, true, false);    // the newest opening's room
    append(expected, roomCalls(0, 0, false, false));  // the older opening's room
    append(expected, roomCalls(2, 2, false, false));  // the root itself
    ASSERT_EQ(rec.names(), expected);

    // Child rooms: newest opening first.
    ASSERT_TRUE(root->portals()[0].hasChildRoom());
    ASSERT_TRUE(root->portals()[1].hasChildRoom());
    const std::vector<GlCall> moves = rec.named("glTranslatef");
    const Vector3& newestCentre = root->portals()[1].childRoom()->centre();
    const Vector3& olderCentre = root->portals()[0].childRoom()->centre();
    EXPECT_EQ(moves[0].args, (std::vector<double>{newestCentre.x, newestCentre.y, newestCentre.z}));
    EXPECT_EQ(moves[1].args, (std::vector<double>{olderCentre.x, olderCentre.y, olderCentre.z}));

    // The root's part: stencil state, its local frame, the floor then walls
    // 0..3 by their matrices, then the blocks newest first.
    const size_t rootStart = 2 * roomCalls(0, 0, false, false).size() + 2;  // + the cached style
    const std::vector<GlCall> calls(rec.calls().begin() + long(rootStart), rec.calls().end());
    auto nth = [&](const std::string& name, size_t index) {
        size_t seen = 0;
        for (const GlCall& c : calls)
            if (c.name == name && seen++ == index) return c;
        ADD_FAILURE() << "no " << name << " #" << index;
        return GlCall{};
    };
    EXPECT_EQ(nth("glEnable", 0).args, (std::vector<double>{GL_STENCIL_TEST}));
    EXPECT_EQ(nth("glStencilFunc", 0).args, (std::vector<double>{GL_ALWAYS, 0, 0xFFFFFFFF}));
    EXPECT_EQ(nth("glStencilOp", 0).args, (std::vector<double>{GL_KEEP, GL_KEEP, GL_INCR}));
    EXPECT_EQ(nth("glDepthMask", 0).args, (std::vector<double>{GL_FALSE}));
    EXPECT_EQ(nth("glColorMask", 0).args, (std::vector<double>{0, 0, 0, 0}));
    // Quads in list order: the newest opening first.
    EXPECT_FLOAT_EQ(float(nth("glVertex3f", 0).args[0]), root->portals()[1].nearCorner().x);
    EXPECT_FLOAT_EQ(float(nth("glVertex3f", 4).args[0]), root->portals()[0].nearCorner().x);
    EXPECT_EQ(nth("glTranslatef", 0).args, (std::vector<double>{root->centre().x, root->centre().y, root->centre().z}));
    const GlCall scale = nth("glScalef", 0);
    ASSERT_EQ(scale.args.size(), 3u);
    EXPECT_NEAR(scale.args[0], 1.0, 1e-6);
    EXPECT_NEAR(scale.args[1], 1.0, 1e-6);
    EXPECT_NEAR(scale.args[2], 0.4, 1e-6);
    EXPECT_EQ(nth("glDepthMask", 1).args, (std::vector<double>{GL_TRUE}));
    EXPECT_EQ(nth("glStencilFunc", 1).args, (std::vector<double>{GL_GEQUAL, 0, 0xFFFFFFFF}));
    EXPECT_EQ(nth("glStencilOp", 1).args, (std::vector<double>{GL_ZERO, GL_KEEP, GL_ZERO}));
    EXPECT_EQ(nth("glColorMask", 1).args, (std::vector<double>{1, 1, 1, 1}));
    EXPECT_EQ(nth("glDisable", 0).args, (std::vector<double>{GL_STENCIL_TEST}));
    const int panelOrder[] = {Room::Floor, 0, 1, 2, 3};
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_EQ(nth("glMultMatrixf", k).args, toDoubles(root->panel(panelOrder[k]).placement().data(), 16))
            << "panel call " << k;
    }
    // The block mesh placed at each block, newest block first.
    const GlCall batch = nth("glDrawArrays", 0);
    const size_t vertices = 2 * size_t(kBlockMeshVertices);
    ASSERT_EQ(batch.args.size(), 3 + 3 * vertices);
    EXPECT_EQ(batch.args[0], GL_TRIANGLES);
    EXPECT_EQ(batch.args[2], double(vertices));
    for (size_t k = 0; k < vertices; ++k) {
        const FileBlock block = root->blocks()[k < size_t(kBlockMeshVertices) ? 1 : 0];
        const float* mesh = blockMesh() + (k % kBlockMeshVertices) * kBlockMeshFloats + 2;
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_FLOAT_EQ(float(batch.args[3 + 3 * k + size_t(axis)]),
                            block.position()[axis] + block.size() * mesh[axis])
                << "vertex " << k << " axis " << axis;
        }
    }
}

// The blocks' client arrays go on with the first batch and stay on for the
// other rooms and the next frame; the stencil passes change state in every
// room that marks an opening, since each change is a real one.
TEST_F(RoomDrawingTest, BlockArraysGoOnOnceAndStayOn) {
    tree.folders("", 2);
    tree.files("", 3);
    tree.files("d0", 2);
    tree.files("d1", 2);
    Room* root = makeRoot(scene);
    GlRecorder rec;
    RoomPainter(scene).draw(*root, eyeFrustum, reader);
    EXPECT_EQ(rec.count("glDrawArrays"), 3u);
    EXPECT_EQ(rec.count("glEnableClientState"), 2u);
    EXPECT_EQ(rec.count("glDisableClientState"), 0u);
    EXPECT_EQ(rec.count("glStencilFunc"), 2u);  // mark and cut in the root; the others mark nothing
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_EQ(hiddenGlState().checkCacheMatchesGl(), "");
    rec.clear();
    RoomPainter(scene).draw(*root, eyeFrustum, reader);
    EXPECT_EQ(rec.count("glDrawArrays"), 3u);
    EXPECT_EQ(rec.count("glEnableClientState"), 0u);
    EXPECT_EQ(rec.count("glStencilFunc"), 2u);
}

TEST_F(RoomDrawingTest, WithoutPortalStencilNoFloorAndNoStencilCalls) {
    tree.folders("", 1);
    tree.files("", 1);
    Room* root = makeRoot(scene);
    DisplayOptions plain;
    plain.portalStencil = false;
    scene.setDisplayOptions(plain);

    GlRecorder rec;
    RoomPainter(scene).draw(*root, eyeFrustum, reader);
    for (const char* name : {"glEnable", "glDisable", "glStencilFunc", "glStencilOp", "glDepthMask", "glColorMask",
                             "glBegin", "glVertex3f"}) {
        EXPECT_EQ(rec.count(name), 0u) << name;
    }
    // Child room still drawn; each of the two rooms shows four walls only.
    ASSERT_TRUE(root->portals()[0].hasChildRoom());
    const std::vector<GlCall> panels = rec.named("glMultMatrixf");
    ASSERT_EQ(panels.size(), 8u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(panels[4 + k].args, toDoubles(root->panel(int(k)).placement().data(), 16));
    }
    EXPECT_EQ(rec.count("glCallList"), 8u);    // the walls
    EXPECT_EQ(rec.count("glDrawArrays"), 1u);  // the one block
}

TEST_F(RoomDrawingTest, HiddenOpeningIsMarkedButItsRoomIsNeitherBuiltNorDrawn) {
    tree.folders("", 2);
    Room* root = makeRoot(scene);
    // Only x >= 0 is in view: the first opening (x from -0.6 to -0.2) is not.
    const Frustum rightHalf(0, 1, -1, 1, 1, 100);
    ASSERT_FALSE(root->portals()[0].isVisible(rightHalf));
    ASSERT_TRUE(root->portals()[1].isVisible(rightHalf));

    GlRecorder rec;
    RoomPainter(scene).draw(*root, rightHalf, reader);
    EXPECT_FALSE(root->portals()[0].hasChildRoom());
    EXPECT_TRUE(root->portals()[1].hasChildRoom());
    EXPECT_EQ(registered(scene), 2u);
    EXPECT_EQ(rec.count("glBegin"), 2u);  // both openings marked
    // One child room and the root: two local frames opened.
    EXPECT_EQ(rec.count("glScalef"), 2u);
}

TEST_F(RoomDrawingTest, SecondDrawingReusesChildRoomsWithoutListingAgain) {
    tree.folders("", 1);
    Room* root = makeRoot(scene);
    RoomPainter(scene).draw(*root, eyeFrustum, reader);
    Room* child = root->portals()[0].childRoom();
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->files().empty());

    // A change on disk after the first sight is not picked up.
    tree.files("d0", 3);
    GlRecorder rec;
    RoomPainter(scene).draw(*root, eyeFrustum, reader);
    EXPECT_EQ(root->portals()[0].childRoom(), child);
    EXPECT_TRUE(child->files().empty());
    EXPECT_EQ(registered(scene), 2u);
    EXPECT_EQ(rec.count("glScalef"), 2u);

    // Even after the opening has been out of view, the same room comes back.
    RoomPainter(scene).draw(*root, Frustum(-1, 1, -1, 1, 1, 1.5f), reader);
    RoomPainter(scene).draw(*root, eyeFrustum, reader);
    EXPECT_EQ(root->portals()[0].childRoom(), child);
    EXPECT_EQ(registered(scene), 2u);
}

// The viewer's projection and the start view: eye at the origin looking down
// -z, the root room (2 wide) scaled by 20 / 2.
class RoomPixelTest : public RoomDrawingTest {
protected:
    void SetUp() override {
        RoomDrawingTest::SetUp();
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glFrustum(-1, 1, -1, 1, 1, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glScalef(10, 10, 10);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        // The real meshes; they need the context, so not before SetUp.
        styledScene =
            std::make_unique<Scene>(hiddenGlState(), styledRooms, kColours, 3, SurfaceStyle{buildPanelList(), 0, 0},
                                    SurfaceStyle{buildBlockList(), 0, 1});
    }

    RoomTree styledRooms;
    std::unique_ptr<Scene> styledScene;
};

bool isCyan(uint32_t rgb) {
    const uint32_t r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return r < 20 && g > 160 && g < 200 && b > 160 && b < 200;
}

bool isBlue(uint32_t rgb) {
    const uint32_t r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    return r < 20 && g < 20 && b > 160 && b < 200;
}

bool allZero(const std::vector<uint8_t>& values) {
    for (uint8_t v : values)
        if (v != 0) return false;
    return true;
}

TEST_F(RoomPixelTest, ChildRoomShowsThroughTheOpeningAndTheStencilEndsClean) {
    // One subfolder with five files: its fifth block stands at local
    // (-1/6, -1/6), under the opening, at about pixel (309, 232).
    tree.mkdir("sub");
    tree.files("sub", 5);
    Scene& styled = *styledScene;
    Room* root = makeRoot(styled);

    RoomPainter(styled).draw(*root, eyeFrustum, reader);
    ASSERT_TRUE(root->portals()[0].hasChildRoom());
    EXPECT_TRUE(isCyan(pixelAt(309, 232))) << std::hex << pixelAt(309, 232);
    EXPECT_TRUE(isBlue(pixelAt(400, 240))) << std::hex << pixelAt(400, 240);  // the root's floor
    EXPECT_TRUE(allZero(readStencil()));
}

TEST_F(RoomPixelTest, WithoutPortalStencilTheFloorIsMissing) {
    tree.mkdir("sub");
    tree.files("sub", 5);
    Scene& styled = *styledScene;
    Room* root = makeRoot(styled);
    DisplayOptions plain;
    plain.portalStencil = false;
    styled.setDisplayOptions(plain);

    RoomPainter(styled).draw(*root, eyeFrustum, reader);
    EXPECT_TRUE(isCyan(pixelAt(309, 232))) << std::hex << pixelAt(309, 232);
    EXPECT_EQ(pixelAt(400, 240), 0u);  // nothing below the root outside the opening
    EXPECT_TRUE(allZero(readStencil()));
}

TEST_F(RoomPixelTest, StencilIsCleanAfterEveryRoomOfADeeperTree) {
    tree.folders("", 5);
    tree.folders("d0", 3);
    tree.folders("d0/d1", 2);
    tree.files("d0", 4);
    Scene& styled = *styledScene;
    Room* root = makeRoot(styled);
    for (int frame = 0; frame < 2; ++frame) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);  // never the stencil
        RoomPainter(styled).draw(*root, eyeFrustum, reader);
        EXPECT_TRUE(allZero(readStencil())) << "frame " << frame;
    }
    EXPECT_EQ(registered(styled), 1u + 5u + 3u + 2u);
}
