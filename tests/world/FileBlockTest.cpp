// File blocks: the model's values, and one block's drawing by the painter:
// the exact GL sequence, and the Scene's caches turning repeated texture and
// colour requests into no GL call.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/RoomPainter.h"
#include "render/Scene.h"
#include "render/SceneColours.h"
#include "support/GlContext.h"
#include "support/GlRecorder.h"
#include "world/FileBlock.h"
#include "world/Room.h"
#include "world/RoomTree.h"

namespace {

// Gives each test a GL context and a newly built Scene, so no texture or colour request carries
// over from another test. The two surface styles use different numbers (list, texture, colour
// index), so a recorded argument shows which style was drawn: 11 and 12 for the room, 21 and 22
// for blocks.
class FileBlockTest : public GlTest {
protected:
    // Declared before scene because members are built in this order and the Scene is constructed
    // from it.
    RoomTree rooms;
    Scene scene{hiddenGlState(),        rooms, kSceneColours, kSceneColourCount, SurfaceStyle{11, 12, 0},
                SurfaceStyle{21, 22, 1}};
};

}  // namespace

TEST(FileBlockModelTest, KeepsItsValuesAndRefersToTheGivenName) {
    const char* name = "report.pdf";
    const FileBlock block(Vector3(0.25f, -0.75f, 0), 0.16f, name);
    // Compares pointers, not text: the block keeps the given address, so the characters must
    // outlive it.
    EXPECT_EQ(block.name(), name);
    EXPECT_FLOAT_EQ(block.position().x, 0.25f);
    EXPECT_FLOAT_EQ(block.position().y, -0.75f);
    EXPECT_FLOAT_EQ(block.size(), 0.16f);
    EXPECT_EQ(FileBlock(Vector3(), 1, nullptr).name(), nullptr);
}

TEST_F(FileBlockTest, DrawsTextureColourThenTheScaledMeshAtItsPlace) {
    // Far outside any view: blocks are never culled.
    GlRecorder rec;
    RoomPainter(scene).drawBlock(Vector3(500, -0.75f, 0.5f), 0.16f);
    const std::vector<std::string> expected = {"glBindTexture", "glColor3fv", "glPushMatrix", "glTranslatef",
                                               "glScalef",      "glCallList", "glPopMatrix"};
    // Fatal on a mismatch, because the lines below index into the recorded calls.
    ASSERT_EQ(rec.names(), expected);
    EXPECT_EQ(rec.calls()[0].args, (std::vector<double>{GL_TEXTURE_2D, 22}));
    // Colour index 1 of the block style, recorded as its three components.
    EXPECT_EQ(rec.calls()[1].args, (std::vector<double>{0, 0.7f, 0.7f}));
    EXPECT_EQ(rec.calls()[3].args, (std::vector<double>{500, -0.75f, 0.5f}));
    EXPECT_EQ(rec.calls()[4].args, (std::vector<double>{0.16f, 0.16f, 0.16f}));
    EXPECT_EQ(rec.calls()[5].args, (std::vector<double>{21}));
}

TEST_F(FileBlockTest, ConsecutiveBlocksBindAndColourOnceAndAgainAfterAPanel) {
    RoomPainter painter(scene);
    GlRecorder rec;
    painter.drawBlock(Vector3(0, 0, 0), 0.16f);
    painter.drawBlock(Vector3(0.5f, 0, 0), 0.16f);
    EXPECT_EQ(rec.count("glBindTexture"), 1u);
    EXPECT_EQ(rec.count("glColor3fv"), 1u);
    EXPECT_EQ(rec.count("glCallList"), 2u);
    painter.drawWholePanel(Room::panel(Room::Floor));  // the room style: texture 12, colour 0
    painter.drawBlock(Vector3(0, 0, 0), 0.16f);
    // The counts run on from the first two blocks: one for those, one for the panel and one for
    // the block after it, which must set its own style again.
    EXPECT_EQ(rec.count("glBindTexture"), 3u);
    EXPECT_EQ(rec.count("glColor3fv"), 3u);
}
