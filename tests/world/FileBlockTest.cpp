// File block drawing: the exact GL sequence, and the Scene's caches turning
// repeated texture and colour requests into no GL call.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/SceneColours.h"
#include "render/Scene.h"
#include "support/GlContext.h"
#include "support/GlRecorder.h"
#include "world/FileBlock.h"

namespace {

class FileBlockTest : public GlTest {
protected:
    Scene scene{kSceneColours, kSceneColourCount, SurfaceStyle{11, 12, 0}, SurfaceStyle{21, 22, 1}};
};

}  // namespace

TEST(FileBlockModelTest, KeepsItsValuesAndRefersToTheGivenName) {
    const char* name = "report.pdf";
    const FileBlock block(Vector3(0.25f, -0.75f, 0), 1, 22, 0.16f, name, 21);
    EXPECT_EQ(block.name(), name);
    EXPECT_FLOAT_EQ(block.position().x, 0.25f);
    EXPECT_FLOAT_EQ(block.position().y, -0.75f);
    EXPECT_FLOAT_EQ(block.size(), 0.16f);
    EXPECT_EQ(block.texture(), 22u);
    EXPECT_EQ(block.colourIndex(), 1);
    EXPECT_EQ(block.displayList(), 21u);
    EXPECT_EQ(FileBlock(Vector3(), 0, 0, 1, nullptr, 0).name(), nullptr);
}

TEST_F(FileBlockTest, DrawsTextureColourThenTheScaledMeshAtItsPlace) {
    // Far outside any view: blocks are never culled.
    const FileBlock block(Vector3(500, -0.75f, 0.5f), 1, 22, 0.16f, "a", 21);
    GlRecorder rec;
    block.draw(scene);
    const std::vector<std::string> expected = {"glBindTexture", "glColor3fv", "glPushMatrix", "glTranslatef",
                                               "glScalef",      "glCallList", "glPopMatrix"};
    ASSERT_EQ(rec.names(), expected);
    EXPECT_EQ(rec.calls()[0].args, (std::vector<double>{GL_TEXTURE_2D, 22}));
    EXPECT_EQ(rec.calls()[1].args, (std::vector<double>{0, 0.7f, 0.7f}));
    EXPECT_EQ(rec.calls()[3].args, (std::vector<double>{500, -0.75f, 0.5f}));
    EXPECT_EQ(rec.calls()[4].args, (std::vector<double>{0.16f, 0.16f, 0.16f}));
    EXPECT_EQ(rec.calls()[5].args, (std::vector<double>{21}));
}

TEST_F(FileBlockTest, ConsecutiveBlocksOfOneStyleBindAndColourOnce) {
    const FileBlock a(Vector3(0, 0, 0), 1, 22, 0.16f, "a", 21);
    const FileBlock b(Vector3(0.5f, 0, 0), 1, 22, 0.16f, "b", 21);
    const FileBlock other(Vector3(0.5f, 0, 0), 0, 12, 0.16f, "c", 21);
    GlRecorder rec;
    a.draw(scene);
    b.draw(scene);
    EXPECT_EQ(rec.count("glBindTexture"), 1u);
    EXPECT_EQ(rec.count("glColor3fv"), 1u);
    EXPECT_EQ(rec.count("glCallList"), 2u);
    other.draw(scene);
    a.draw(scene);
    EXPECT_EQ(rec.count("glBindTexture"), 3u);
    EXPECT_EQ(rec.count("glColor3fv"), 3u);
}
