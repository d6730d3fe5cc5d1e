// The overlay prints what the toggles ask for at its fixed places, and
// leaves the matrices and the enables as the next frame needs them.
#include <GL/gl.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "app/AppObjects.h"
#include "app/KeyHelp.h"
#include "app/Overlay.h"
#include "input/Controls.h"
#include "input/DisplayFlags.h"
#include "input/InputDevices.h"
#include "render/SceneColours.h"
#include "support/GlContext.h"
#include "support/GlRecorder.h"
#include "support/TempTree.h"
#include "world/Room.h"

namespace {

struct Line {
    double x, y;
    std::string text;
};

class OverlayTest : public GlTest {
protected:
    TempTree tree;
    AppObjects objects;

    void SetUp() override {
        GlTest::SetUp();
        // A font whose every printable code is a 1-pixel glyph is enough: the
        // test reads what reached glCallLists, not the pixels.
        std::ofstream font(tree.path("Font.txt"), std::ios::binary);
        for (int c = 32; c < 127; ++c) font << char(c) << " 1 1 0 1\n#\n";
        font.close();
        objects.reader = std::make_unique<DirectoryReader>();
        objects.font = std::make_unique<BitmapFont>(objects.gl, tree.path("Font.txt").c_str());
        objects.camera = std::make_unique<Camera>();
        objects.rooms = std::make_unique<RoomTree>();
        objects.scene = std::make_unique<Scene>(objects.gl, *objects.rooms, kSceneColours, kSceneColourCount,
                                                SurfaceStyle{}, SurfaceStyle{});
        objects.root = objects.rooms->registerRoom(
            std::make_unique<Room>(tree.mkdir("root"), *objects.reader, Vector3(-1, -1, -1), Vector3(1, 1, 1)));
        objects.rooms->setStartRoom(objects.root);
    }

    std::vector<Line> drawnLines(unsigned frameMs) {
        GlRecorder rec;
        drawOverlay(objects, frameMs);
        std::vector<Line> lines;
        const GlCall* raster = nullptr;
        for (const GlCall& c : rec.calls()) {
            if (c.name == "glRasterPos3f") raster = &c;
            if (c.name == "glCallLists" && raster)
                lines.push_back({raster->args[0], raster->args[1], std::string(c.bytes.begin(), c.bytes.end())});
        }
        return lines;
    }
};

TEST_F(OverlayTest, CameraInfoAndRateAtTheirPlaces) {
    const std::vector<Line> lines = drawnLines(20);
    ASSERT_EQ(lines.size(), 7u);  // heading, four rows, the way back (the eye is above every room), rate
    EXPECT_EQ(lines[0].text, "Camera transformation:");
    EXPECT_EQ(lines[0].x, 10);
    EXPECT_EQ(lines[0].y, 480);
    const char* identity[4] = {"1.000000 0.000000 0.000000 0.000000", "0.000000 1.000000 0.000000 0.000000",
                               "0.000000 0.000000 1.000000 0.000000", "0.000000 0.000000 0.000000 1.000000"};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(lines[1 + r].text, identity[r]);
        EXPECT_EQ(lines[1 + r].x, 170);
        EXPECT_EQ(lines[1 + r].y, 480 - 20 * r);
    }
    EXPECT_EQ(lines[5].text, "Outside every room: U flies back in");
    EXPECT_EQ(lines[5].x, 10);
    EXPECT_EQ(lines[5].y, 580);
    EXPECT_EQ(lines[6].text, "FPS: 50.0");
    EXPECT_EQ(lines[6].x, 10);
    EXPECT_EQ(lines[6].y, 30);
}

TEST_F(OverlayTest, TranslationIsTheLastNumberOfARowAndTheFolderIsNamed) {
    const Vector3 eye(0.5f, 0.25f, -1.5f);  // inside the root room
    objects.camera = std::make_unique<Camera>(&eye, nullptr);
    const std::vector<Line> lines = drawnLines(20);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1].text, "1.000000 0.000000 0.000000 0.500000");
    EXPECT_EQ(lines[3].text, "0.000000 0.000000 1.000000 -1.500000");
    EXPECT_EQ(lines[5].text, objects.root->path());
    EXPECT_EQ(lines[5].x, 10);
    EXPECT_EQ(lines[5].y, 580);
}

TEST_F(OverlayTest, TogglesChooseTheItems) {
    objects.flags.showCameraInfo = false;
    std::vector<Line> lines = drawnLines(0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "FPS: inf");  // a 0 ms frame: infinite rate, no failure

    objects.flags.showCameraInfo = true;
    objects.flags.showFps = false;
    lines = drawnLines(10);
    ASSERT_EQ(lines.size(), 6u);
    for (const Line& l : lines) EXPECT_EQ(l.text.find("FPS"), std::string::npos);
}

TEST_F(OverlayTest, RestoresMatricesAndEnablesFogDepthAndTexture) {
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1, 2, 3);
    float modelBefore[16], modelAfter[16], projBefore[16], projAfter[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelBefore);
    glGetFloatv(GL_PROJECTION_MATRIX, projBefore);
    glDisable(GL_FOG);
    drawnLines(16);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelAfter);
    glGetFloatv(GL_PROJECTION_MATRIX, projAfter);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(modelBefore[i], modelAfter[i]);
        EXPECT_EQ(projBefore[i], projAfter[i]);
    }
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    EXPECT_TRUE(glIsEnabled(GL_FOG));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_EQ(objects.scene->currentColour(), 2);
}

// The new items each stand at their own place: the help's key and action
// columns, the prompt with its query and last result, the size legend,
// and the info line for what the middle of the view points at.
TEST_F(OverlayTest, HelpPromptLegendAndInfoLineAtTheirPlaces) {
    objects.flags.showFps = false;
    objects.flags.showHelp = true;
    std::vector<Line> lines = drawnLines(10);
    ASSERT_GE(lines.size(), 26u);
    // First what the picture shows, the colours and where the eye is (above
    // every room here), from the top down; then the keys.
    EXPECT_EQ(lines[0].text, kSceneHelp[0]);
    EXPECT_EQ(lines[0].x, 10);
    EXPECT_EQ(lines[0].y, 580);
    EXPECT_EQ(lines[2].text, kPlainColourHelp);
    EXPECT_EQ(lines[3].text, "Outside every room: U flies back in");
    EXPECT_EQ(lines[4].text, "W / S");
    EXPECT_EQ(lines[4].x, 10);
    EXPECT_EQ(lines[5].text, "fly forward / back");
    EXPECT_EQ(lines[5].x, 180);
    EXPECT_EQ(lines[4].y, lines[5].y);
    EXPECT_LT(lines[4].y, lines[3].y - 20) << "a line left free before the keys";
    EXPECT_GT(lines.back().y, 70) << "the keys end above the search prompt";
    bool quitListed = false, searchListed = false;
    for (const Line& l : lines) {
        EXPECT_NE(l.text, "Camera transformation:") << "the help takes the camera lines' place";
        quitListed |= l.text == "Esc, Ctrl+Q";
        searchListed |= l.text == "/";
    }
    EXPECT_TRUE(quitListed);
    EXPECT_TRUE(searchListed);

    objects.flags = DisplayFlags{};
    objects.flags.showFps = false;
    objects.flags.showCameraInfo = false;
    objects.flags.searchPrompt = true;
    const TypedKey typed[] = {{0, 0, '/'}, {0, 0, 'd'}, {0, 0, 'o'}};
    objects.prompt.take(typed, 3);
    objects.searchStatus = "2 of 5";
    lines = drawnLines(10);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "Search: do_  (2 of 5)");
    EXPECT_EQ(lines[0].y, 70);

    objects.flags.searchPrompt = false;
    objects.flags.sizeMode = true;
    lines = drawnLines(10);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0].text, "Folder sizes:");
    EXPECT_EQ(lines[1].text, "< 4 KiB");
    EXPECT_EQ(lines[6].text, ">= 256 MiB");
    EXPECT_GT(lines[0].x, 600);
}

TEST_F(OverlayTest, InfoLineNamesTheOpeningAhead) {
    // One subfolder: its opening lies in the middle of the root's floor,
    // straight below an eye looking down from over the middle.
    const std::string one = tree.mkdir("one");
    tree.mkdir("one/inside");
    // Its top at z = 5, its floor 0.8 below.
    objects.root =
        objects.rooms->registerRoom(std::make_unique<Room>(one, *objects.reader, Vector3(-1, -1, 5), Vector3(1, 1, 6)));
    objects.rooms->setStartRoom(objects.root);
    const Vector3 eye(0.0f, 0.0f, 4.5f);  // inside that room; the camera looks down -z at the start
    objects.camera = std::make_unique<Camera>(&eye, nullptr);
    objects.flags.showFps = false;
    objects.flags.showCameraInfo = false;
    objects.flags.showInfoLine = true;
    std::vector<Line> lines = drawnLines(10);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "inside/  folder  not read yet");
    EXPECT_EQ(lines[0].x, 10);
    EXPECT_EQ(lines[0].y, 90);
    objects.flags.showInfoLine = false;
    EXPECT_TRUE(drawnLines(10).empty());
}

}  // namespace

// The help stands on a dark rectangle drawn before its text, from the top
// of the view down past its last key, and names the folder holding the eye.
TEST_F(OverlayTest, HelpHasADarkBackingAndSaysWhereTheEyeIs) {
    const Vector3 eye(0.5f, 0.25f, -1.5f);  // inside the root room
    objects.camera = std::make_unique<Camera>(&eye, nullptr);
    objects.flags.showFps = false;
    objects.flags.showHelp = true;
    objects.flags.sizeMode = true;
    GlRecorder rec;
    drawOverlay(objects, 10);
    const GlCall* backing = nullptr;
    double lowestText = 600;
    bool textBeforeBacking = false;
    std::vector<std::string> texts;
    const GlCall* raster = nullptr;
    for (const GlCall& c : rec.calls()) {
        if (c.name == "glRectf" && !backing) backing = &c;
        if (c.name == "glRasterPos3f") raster = &c;
        if (c.name == "glCallLists" && raster) {
            texts.emplace_back(c.bytes.begin(), c.bytes.end());
            if (texts.back().find("Folder sizes") != std::string::npos) continue;  // the legend
            textBeforeBacking |= !backing;
            lowestText = std::min(lowestText, raster->args[1]);
        }
    }
    ASSERT_NE(backing, nullptr);
    EXPECT_FALSE(textBeforeBacking);
    EXPECT_EQ(backing->args[0], 0);
    EXPECT_LT(backing->args[1], lowestText);
    EXPECT_GE(backing->args[3], 588);      // over the top line (1-pixel glyphs here)
    EXPECT_GT(backing->args[2], 180 + 8);  // past the action column's start
    EXPECT_NE(std::find(texts.begin(), texts.end(), "You are in " + objects.root->path()), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), kSizeColourHelp), texts.end());
}

TEST_F(OverlayTest, CrosshairAndSpeedLineOnlyWhenTheirKeysTurnThemOn) {
    auto crossVertices = [&]() {
        GlRecorder rec;
        drawOverlay(objects, 20);
        std::vector<std::pair<double, double>> vertices;
        bool inLines = false;
        for (const GlCall& c : rec.calls()) {
            if (c.name == "glBegin") inLines = c.args[0] == GL_LINES;
            if (c.name == "glEnd") inLines = false;
            if (c.name == "glVertex3f" && inLines) vertices.emplace_back(c.args[0], c.args[1]);
        }
        return vertices;
    };
    auto speedLines = [&]() {
        int count = 0;
        for (const Line& l : drawnLines(20)) {
            if (l.text.find("Speed") == std::string::npos) continue;
            // 0.005 units a second in the root, 0.8 deep at its smallest.
            EXPECT_EQ(l.text, "Speed follows the room: 0.0063 rooms a second");
            EXPECT_EQ(l.x, 10);
            EXPECT_EQ(l.y, 50);
            ++count;
        }
        return count;
    };
    auto tapKey = [&](unsigned char key) {
        objects.input.keyState[key] = 0x80;
        objects.reach.afterControls(0.0f, objects);
        objects.input.keyState[key] = 0;
        objects.reach.afterControls(0.0f, objects);
    };
    objects.controls.setMoveScale(0.01f);
    EXPECT_TRUE(crossVertices().empty());
    EXPECT_EQ(speedLines(), 0);

    tapKey(0x2D);  // X
    const std::vector<std::pair<double, double>> cross = crossVertices();
    const std::vector<std::pair<double, double>> expected = {{390, 300}, {410, 300}, {400, 290}, {400, 310}};
    EXPECT_EQ(cross, expected);
    EXPECT_EQ(speedLines(), 0);

    tapKey(0x2F);  // V
    EXPECT_EQ(speedLines(), 1);
    tapKey(0x2D);
    EXPECT_TRUE(crossVertices().empty());
    EXPECT_EQ(speedLines(), 1);
    tapKey(0x2F);
}

// While the prompt is open, the matches stand above it, best first from
// the top: name, size and folder in their columns; with more than fit, the
// lines round the chosen one.
TEST_F(OverlayTest, TheSearchListStandsAboveThePromptBestFirst) {
    std::vector<SearchRow> all;
    for (int i = 0; i < 12; ++i) {
        SearchRow row;
        row.path = "dir" + std::to_string(i) + "/a" + std::string(size_t(i), 'x');
        row.sizeKnown = true;
        row.bytes = 2048;
        all.push_back(row);
    }
    objects.search = std::make_unique<FolderSearch>(
        [&](const NamePattern& pattern, std::vector<SearchRow>& rows) {
            for (const SearchRow& r : all)
                if (pattern.matches(r.path.substr(r.path.find('/') + 1))) rows.push_back(r);
        },
        FolderSearch::Generation());
    objects.search->setQuery("a");
    objects.search->update();
    objects.flags = DisplayFlags{};
    objects.flags.showFps = false;
    objects.flags.showCameraInfo = false;
    objects.flags.searchPrompt = true;

    std::vector<Line> lines = drawnLines(10);
    ASSERT_EQ(lines.size(), 8u * 3 + 1);
    EXPECT_EQ(lines[0].text, "a");
    EXPECT_EQ(lines[0].x, 10);
    EXPECT_EQ(lines[1].text, "2.0 KiB");
    EXPECT_EQ(lines[2].text, "dir0/");
    EXPECT_GT(lines[1].x, lines[0].x);
    EXPECT_GT(lines[2].x, lines[1].x);
    EXPECT_EQ(lines[3].text, "ax") << "the next best under it";
    EXPECT_LT(lines[3].y, lines[0].y);
    EXPECT_GT(lines[21].y, 70) << "the last line above the prompt";
    EXPECT_EQ(lines.back().y, 70);

    objects.search->choose(10);
    lines = drawnLines(10);
    ASSERT_EQ(lines.size(), 8u * 3 + 1);
    EXPECT_EQ(lines[0].text, "axxxx") << "the window ends with the last match";
    EXPECT_EQ(lines[21].text, "axxxxxxxxxxx");
    objects.flags.searchPrompt = false;
    objects.search.reset();
}

// At 1920 x 1080 the letters are twice their size (text/FontScale.h), so
// the list's columns and rows are twice as many screen pixels apart as at
// 640 x 480, whatever the overlay's units span: the columns hold as many
// letters, and rows as tall as the letters stay clear of each other.
TEST_F(OverlayTest, TheSearchListsColumnsAndRowsGrowWithTheFontScale) {
    std::vector<SearchRow> all(3);
    for (size_t i = 0; i < all.size(); ++i) {
        all[i].path = "dir/m" + std::to_string(i);
        all[i].sizeKnown = true;
        all[i].bytes = 100;
    }
    objects.search = std::make_unique<FolderSearch>(
        [&](const NamePattern& pattern, std::vector<SearchRow>& rows) {
            for (const SearchRow& r : all)
                if (pattern.matches(r.path.substr(4))) rows.push_back(r);
        },
        FolderSearch::Generation());
    objects.search->setQuery("m");
    objects.search->update();
    objects.flags = DisplayFlags{};
    objects.flags.showFps = false;
    objects.flags.showCameraInfo = false;
    objects.flags.searchPrompt = true;

    struct Size {
        int width, height;
        double scale;  // the font's
    };
    // Per size: the size column's and the folder column's distance from the
    // name's, and the row step, in screen pixels over the font's scale.
    std::vector<std::vector<double>> spans;
    for (const Size size : {Size{640, 480, 1}, Size{1920, 1080, 2}, Size{2560, 1080, 2}}) {
        SCOPED_TRACE(size.width);
        objects.viewWidth = size.width;
        objects.viewHeight = size.height;
        glViewport(0, 0, size.width, size.height);
        const std::vector<Line> lines = drawnLines(10);
        ASSERT_EQ(lines.size(), 3u * 3 + 1);
        const double perUnitX = size.width / 800.0, perUnitY = size.height / 600.0;
        spans.push_back({(lines[1].x - lines[0].x) * perUnitX / size.scale,
                         (lines[2].x - lines[0].x) * perUnitX / size.scale,
                         (lines[0].y - lines[3].y) * perUnitY / size.scale});
    }
    glViewport(0, 0, 640, 480);
    for (size_t k = 1; k < spans.size(); ++k)
        for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(spans[k][i], spans[0][i], 0.01 * spans[0][i]) << k << " " << i;
    objects.flags.searchPrompt = false;
    objects.search.reset();
}
