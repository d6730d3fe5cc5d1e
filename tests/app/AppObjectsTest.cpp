// World assembly: the objects come up in order from the data files and
// "Path.cfg" in the working folder, and a missing texture fails start-up.
#include <GL/gl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/AppObjects.h"
#include "support/BuildPaths.h"
#include "support/GlContext.h"
#include "support/TempTree.h"
#include "world/Room.h"

namespace {

// Runs the test inside a temporary working folder with no fallback data
// folder, so a data file is missing exactly when the test leaves it out.
class AppObjectsTest : public GlTest {
protected:
    TempTree tree;
    std::string oldCwd;

    void SetUp() override {
        GlTest::SetUp();
        char buf[4096];
        oldCwd = getcwd(buf, sizeof buf) ? buf : "/";
        ASSERT_EQ(chdir(tree.root().c_str()), 0);
        setenv("KELVANE_DATA_DIR", tree.path("no-such-folder").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("KELVANE_DATA_DIR");
        (void)chdir(oldCwd.c_str());
    }
    void copyAsset(const std::string& name) {
        std::ifstream in(sourceDir() + "/assets/" + name, std::ios::binary);
        std::ofstream out(tree.path(name), std::ios::binary);
        out << in.rdbuf();
    }
};

TEST_F(AppObjectsTest, BuildsTheWorldFromPathCfg) {
    copyAsset("Font.txt");
    copyAsset("Texture4.TGA");
    copyAsset("FTexture.TGA");
    const std::string world = tree.mkdir("world");
    tree.folders("world", 2);
    tree.files("world", 3);
    std::ofstream(tree.path("Path.cfg")) << world << "\n";

    AppObjects objects;
    ASSERT_TRUE(createAppObjects(objects));
    ASSERT_NE(objects.root, nullptr);
    EXPECT_EQ(std::string(objects.root->path()), world);
    EXPECT_EQ(objects.rooms->firstRoom(), objects.root);
    EXPECT_EQ(objects.rooms->startRoom(), objects.root);
    EXPECT_EQ(objects.root->portals().size(), 2u);
    EXPECT_EQ(objects.root->blocks().size(), 3u);
    EXPECT_EQ(objects.root->extent(0), 2.0f);
    EXPECT_TRUE(glIsTexture(objects.textures[0]));
    EXPECT_TRUE(glIsTexture(objects.textures[1]));
    EXPECT_TRUE(glIsList(objects.scene->roomList()));
    EXPECT_TRUE(glIsList(objects.scene->blockList()));
    EXPECT_EQ(objects.scene->roomTexture(), objects.textures[0]);
    EXPECT_EQ(objects.scene->blockTexture(), objects.textures[1]);
    EXPECT_EQ(objects.scene->roomColour(), 0);
    EXPECT_EQ(objects.scene->blockColour(), 1);
    const float* pose = objects.camera->data();
    for (int i = 0; i < 16; ++i) EXPECT_EQ(pose[i], (i % 5 == 0) ? 1.0f : 0.0f);
    destroyAppObjects(objects);
    EXPECT_FALSE(objects.loader || objects.font || objects.reader);
    EXPECT_TRUE(objects.camera && objects.scene);  // kept to the end of the process
}

// Either texture missing fails start-up; the font and "Path.cfg" never do.
TEST_F(AppObjectsTest, MissingTextureFailsAndReleasesLoaderFontReader) {
    for (const char* present : {"Texture4.TGA", "FTexture.TGA", ""}) {
        unlink("Texture4.TGA");
        unlink("FTexture.TGA");
        if (*present) copyAsset(present);
        AppObjects objects;
        EXPECT_FALSE(createAppObjects(objects)) << "only " << present;
        EXPECT_FALSE(objects.loader || objects.font || objects.reader);
        EXPECT_EQ(objects.scene, nullptr);
    }
}

TEST_F(AppObjectsTest, NoFontAndUnlistableRootAreNoFailure) {
    copyAsset("Texture4.TGA");
    copyAsset("FTexture.TGA");
    std::ofstream(tree.path("Path.cfg")) << tree.path("missing/") << "\n";
    AppObjects objects;
    ASSERT_TRUE(createAppObjects(objects));
    EXPECT_TRUE(objects.root->portals().empty());
    EXPECT_TRUE(objects.root->blocks().empty());
    EXPECT_FLOAT_EQ(objects.root->extent(2), 0.8f);
}

}  // namespace
