// Blocks drawn in batches: the batches split at their size limit and keep the
// newest-first order, a block without the Scene's mesh is drawn on its own,
// and the picture is the one the block-by-block drawing gives.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "folders/DirectoryReader.h"
#include "geometry/Frustum.h"
#include "gl/DisplayLists.h"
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

const float* const kBatchColours = kRoomTestColours;

class RoomBlockBatchTest : public RoomGlTest {};

TEST_F(RoomBlockBatchTest, BatchesSplitAtTheirLimitInNewestFirstOrder) {
    const int files = 300;  // more than one batch of 256
    tree.files("", files);
    RoomTree rooms;
    Scene scene(hiddenGlState(), rooms, kBatchColours, 3, SurfaceStyle{11, 12, 0}, SurfaceStyle{21, 22, 1});
    Room* root = makeRoot(scene);
    ASSERT_EQ(root->blocks().size(), size_t(files));

    GlRecorder rec;
    RoomPainter(scene).draw(*root, eyeFrustum, reader);
    const std::vector<GlCall> draws = rec.named("glDrawArrays");
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].args[2], 256.0 * kBlockMeshVertices);
    EXPECT_EQ(draws[1].args[2], double(files - 256) * kBlockMeshVertices);
    // The first vertex of each batch is the top apex of its first block.
    const FileBlock newest = root->blocks().back();
    const FileBlock firstOfSecond = root->blocks()[size_t(files - 1 - 256)];
    EXPECT_FLOAT_EQ(float(draws[0].args[4]), newest.position().y + newest.size());
    EXPECT_FLOAT_EQ(float(draws[1].args[4]), firstOfSecond.position().y + firstOfSecond.size());
    // One texture bind and one colour change serve both batches.
    EXPECT_EQ(rec.count("glCallList"), 5u);  // the panels only
    EXPECT_EQ(rec.named("glBindTexture").back().args[1], 22.0);
    EXPECT_EQ(rec.count("glBindTexture"), 2u);  // room texture, block texture
}

TEST_F(RoomBlockBatchTest, BlocksWithoutTheScenesMeshAreDrawnOneByOne) {
    tree.files("", 3);
    // A scene whose block list is 0 (none could be had): the blocks call list
    // 0 as RoomPainter::drawBlock does, which draws nothing.
    RoomTree rooms;
    Scene scene(hiddenGlState(), rooms, kBatchColours, 3, SurfaceStyle{11, 12, 0}, SurfaceStyle{0, 22, 1});
    Room* root = makeRoot(scene);
    GlRecorder rec;
    RoomPainter(scene).draw(*root, eyeFrustum, reader);
    EXPECT_EQ(rec.count("glDrawArrays"), 0u);
    EXPECT_EQ(rec.count("glCallList"), 5u + 3u);
    EXPECT_EQ(rec.named("glCallList").back().args[0], 0.0);
}

// The same blocks, batched by the room and one by one through RoomPainter::drawBlock
// in the room's frame, give the same pixels.
TEST_F(RoomBlockBatchTest, BatchedBlocksLookLikeBlockByBlock) {
    tree.files("", 40);
    const uint32_t blockList = buildBlockList();
    ASSERT_NE(blockList, 0u);
    // Panels use list 0 (nothing drawn) and the floor is off: only blocks show.
    RoomTree rooms;
    Scene scene(hiddenGlState(), rooms, kBatchColours, 3, SurfaceStyle{0, 0, 0}, SurfaceStyle{blockList, 0, 1});
    Room* root = makeRoot(scene);
    DisplayOptions plain;
    plain.portalStencil = false;
    scene.setDisplayOptions(plain);
    glEnable(GL_DEPTH_TEST);
    glMatrixMode(GL_PROJECTION);
    glFrustum(-1, 1, -1, 1, 1, 1000);
    glMatrixMode(GL_MODELVIEW);
    // Look down at the room from above, as the first frame does.
    glScalef(10, 10, 10);

    RoomPainter(scene).draw(*root, eyeFrustum, reader);
    const std::vector<uint8_t> batched = readBackBuffer(0, 0, 640, 480);

    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glPushMatrix();
    const Vector3& c = root->centre();
    glTranslatef(c.x, c.y, c.z);
    glScalef(root->extent(0) * 0.5f, root->extent(1) * 0.5f, root->extent(2) * 0.5f);
    const std::vector<FileBlock> blocks = root->blocks();
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) RoomPainter(scene).drawBlock(it->position(), it->size());
    glPopMatrix();
    const std::vector<uint8_t> oneByOne = readBackBuffer(0, 0, 640, 480);
    glDeleteLists(blockList, 1);

    size_t lit = 0, differing = 0;
    for (size_t i = 0; i < batched.size(); i += 3) {
        const bool a = batched[i] || batched[i + 1] || batched[i + 2];
        lit += a;
        differing +=
            batched[i] != oneByOne[i] || batched[i + 1] != oneByOne[i + 1] || batched[i + 2] != oneByOne[i + 2];
    }
    EXPECT_GT(lit, 1000u);  // the blocks are really on screen
    EXPECT_EQ(differing, 0u);
}

}  // namespace
