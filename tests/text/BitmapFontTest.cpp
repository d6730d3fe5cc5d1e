// BitmapFont: the lists it compiles, the calls printing makes, and what the
// glyphs look like in the frame buffer.
#include "support/BuildPaths.h"
#include "text/BitmapFont.h"

#include <GL/gl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gl/GlState.h"
#include "support/GlContext.h"
#include "support/GlRecorder.h"
#include "support/TempTree.h"
#include "text/FontFile.h"

namespace {
const char* kCapitalA =
    "A 5 7 0 1\n"
    ".###.\n"
    "#...#\n"
    "#...#\n"
    "#####\n"
    "#...#\n"
    "#...#\n"
    "##..#\n";  // a foot on the left so that a mirrored glyph would show

class BitmapFontTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        // One framebuffer pixel per unit, nothing that would change a bitmap's colour.
        glMatrixMode(GL_PROJECTION);
        glOrtho(0, 640, 0, 480, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        for (GLenum cap : {GL_TEXTURE_2D, GL_DEPTH_TEST, GL_STENCIL_TEST, GL_FOG, GL_BLEND, GL_ALPHA_TEST, GL_LIGHTING})
            glDisable(cap);
        glColor3f(1, 1, 1);
    }

    std::string fontFile(const std::string& text) {
        const std::string path = tree.path("Font" + std::to_string(files++) + ".txt");
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f) {
            std::fwrite(text.data(), 1, text.size(), f);
            std::fclose(f);
        }
        return path;
    }

    // Lit pixels of a window area as rows of '#' and '.', top row first.
    static std::vector<std::string> lit(int x, int y, int width, int height) {
        const std::vector<uint8_t> rgb = readBackBuffer(x, y, width, height);
        std::vector<std::string> rows;
        for (int r = height - 1; r >= 0; --r) {
            std::string row;
            for (int c = 0; c < width; ++c) row += rgb[(size_t(r) * width + c) * 3] ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }

    static bool anyLit(const std::vector<std::string>& rows) {
        for (const std::string& r : rows)
            if (r.find('#') != std::string::npos) return true;
        return false;
    }

    void clear() { glClear(GL_COLOR_BUFFER_BIT); }

    TempTree tree;
    int files = 0;
};
}  // namespace

TEST_F(BitmapFontTest, EachRecordBecomesOneQuadInTheListOfItsCodeAndItsPixelsInTheAtlas) {
    const std::string path = fontFile(kCapitalA);
    GlRecorder rec;
    {
        BitmapFont font(hiddenGlState(), path.c_str());
        const double base = font.listBase();
        ASSERT_NE(base, 0);
        ASSERT_NE(font.atlasTexture(), 0u);
        ASSERT_EQ(rec.count("glGenLists"), 1u);
        EXPECT_EQ(rec.named("glGenLists")[0].args[0], 256);
        const auto lists = rec.named("glNewList");
        ASSERT_EQ(lists.size(), 1u);
        EXPECT_EQ(lists[0].args, (std::vector<double>{base + 'A', GL_COMPILE}));
        // The quad: 5 x 7 pixels from the pen, then the advance W + S.
        const auto vertices = rec.named("glVertex3f");
        ASSERT_EQ(vertices.size(), 4u);
        EXPECT_EQ(vertices[0].args, (std::vector<double>{0, 0, 0}));
        EXPECT_EQ(vertices[2].args, (std::vector<double>{5, 7, 0}));
        ASSERT_EQ(rec.count("glTranslatef"), 1u);
        EXPECT_EQ(rec.named("glTranslatef")[0].args, (std::vector<double>{6, 0, 0}));

        // 'A' (65) is cell column 1, row 4 of the 256 x 256 alpha atlas,
        // bottom row first: the foot "##..#" at the cell's bottom row.
        const auto images = rec.named("glTexImage2D");
        ASSERT_EQ(images.size(), 1u);
        ASSERT_EQ(images[0].bytes.size(), 256u * 256u);
        const auto atlasRow = [&](int row) {
            std::string text;
            for (int col = 0; col < 6; ++col)
                text += images[0].bytes[size_t(4 * 16 + row) * 256 + size_t(16 + col)] ? '#' : '.';
            return text;
        };
        EXPECT_EQ(atlasRow(0), "##..#.");
        EXPECT_EQ(atlasRow(3), "#####.");
        EXPECT_EQ(atlasRow(6), ".###..");
        EXPECT_EQ(atlasRow(7), "......");
        size_t set = 0;
        for (unsigned char b : images[0].bytes) set += b != 0;
        EXPECT_EQ(set, 19u);  // the glyph's pixels and nothing else
        rec.clear();
    }
    ASSERT_EQ(rec.names(), (std::vector<std::string>{"glDeleteLists"}));
    EXPECT_EQ(rec.calls()[0].args[1], 256);
}

// The glyphs as quads must light exactly the pixels glBitmap lights for the
// same font and raster positions: the shipped font, every code, the
// overlay's 800 x 600 area over a 640 x 480 view (so raster positions fall
// between pixels) and positions just either side of a pixel edge.
TEST_F(BitmapFontTest, LightsTheSamePixelsAsGlBitmapForTheShippedFont) {
    const std::string fontPath = sourceDir() + "/assets/Font.txt";
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(readFontFile(fontPath.c_str(), bytes));
    const GLuint reference = glGenLists(256);
    ASSERT_NE(reference, 0u);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const GLubyte noPixels[1] = {0};
    for (const GlyphRecord& g : parseFontFile(bytes.data(), bytes.size())) {
        glNewList(reference + g.code, GL_COMPILE);
        glBitmap(g.width, g.height, 0, float(g.descent), float(g.width + g.spacing), 0,
                 g.bitmap.empty() ? noPixels : g.bitmap.data());
        glEndList();
    }
    BitmapFont font(hiddenGlState(), fontPath.c_str());
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 800, 0, 600, -1, 0);
    glMatrixMode(GL_MODELVIEW);
    glColor3f(1, 1, 1);

    std::string codes;
    for (int c = 1; c < 256; ++c) codes += char(c);
    struct Place {
        float x, y;
    };
    const Place places[] = {{10, 480}, {170, 460}, {10, 30}, {11.24f, 101.26f}, {9.9999f, 200.0001f}, {0.3f, 580}};
    int litLines = 0;
    for (const Place& p : places) {
        for (size_t start = 0; start < codes.size(); start += 64) {
            const std::string line = codes.substr(start, 64);
            clear();
            glRasterPos3f(p.x, p.y, 0);
            glListBase(reference);
            glCallLists(GLsizei(line.size()), GL_UNSIGNED_BYTE, line.data());
            const auto expected = lit(0, 0, 640, 480);
            litLines += anyLit(expected);  // codes from 127 up have no glyph
            clear();
            font.print(p.x, p.y, 0, line.c_str());
            EXPECT_TRUE(lit(0, 0, 640, 480) == expected) << "at " << p.x << ", " << p.y << " from code " << start + 1;
        }
    }
    EXPECT_EQ(litLines, 2 * 6);  // codes 1 to 64 and 65 to 128 at every place
    glDeleteLists(reference, 256);
}

TEST_F(BitmapFontTest, TwoCapitalAsStandSixPixelsApart) {
    BitmapFont font(hiddenGlState(), fontFile(kCapitalA).c_str());
    font.print(20.25f, 20.25f, 0, "AA");
    const std::vector<std::string> expected = {
        "..............", "...###...###..", "..#...#.#...#.", "..#...#.#...#.", "..#####.#####.",
        "..#...#.#...#.", "..#...#.#...#.", "..##..#.##..#.", "..............",
    };
    EXPECT_EQ(lit(18, 19, 14, 9), expected);
}

// At scale 2 every glyph pixel is a 2 x 2 square, the pen moves twice as
// far, and the width and line height read twice as large; back at 1 the
// font draws as before.
TEST_F(BitmapFontTest, AScaleOfTwoDoublesEveryPixelAndTheAdvance) {
    BitmapFont font(hiddenGlState(), fontFile(kCapitalA).c_str());
    const int width = font.textWidth("AA"), height = font.lineHeight();
    font.setScale(2);
    EXPECT_EQ(font.textWidth("AA"), 2 * width);
    EXPECT_EQ(font.lineHeight(), 2 * height);
    font.print(20.25f, 20.25f, 0, "AA");
    const std::vector<std::string> single = {
        "...###...###..", "..#...#.#...#.", "..#...#.#...#.", "..#####.#####.",
        "..#...#.#...#.", "..#...#.#...#.", "..##..#.##..#.",
    };
    // Each row and each column of the glyphs doubled, from the same pen
    // pixel (20, 20); the rows above are those of the test before, from x 20.
    std::vector<std::string> expected;
    for (const std::string& row : single) {
        std::string wide;
        for (size_t c = 2; c < row.size(); ++c) wide += std::string(2, row[c]);
        expected.push_back(wide);
        expected.push_back(wide);
    }
    EXPECT_EQ(lit(20, 20, 24, 14), expected);
    font.setScale(1);
    clear();
    font.print(20.25f, 20.25f, 0, "AA");
    std::vector<std::string> back = lit(20, 20, 12, 7);
    std::vector<std::string> plain;
    for (const std::string& row : single) plain.push_back(row.substr(2));
    EXPECT_EQ(back, plain);
}

TEST_F(BitmapFontTest, NineWideGlyphsAndDescendersLandWhereTheyShould) {
    // 'W' is 9 wide with both end columns set; 'g' is one column of 7 rows
    // with 2 below the baseline; '_' marks the baseline row.
    BitmapFont font(hiddenGlState(), fontFile("W 9 1 0 1\n#.......#\n"
                                              "g 1 7 2 1\n#\n#\n#\n#\n#\n#\n#\n"
                                              "_ 1 1 0 0\n#\n")
                                         .c_str());
    font.print(20.25f, 20.25f, 0, "Wg_");
    const std::vector<std::string> expected = {
        "...............",
        "............#..",  // y = 24: the top of 'g'
        "............#..", "............#..", "............#..",
        "..#.......#.#.#",  // y = 20: the baseline row
        "............#..",
        "............#..",  // y = 18: 2 rows below
        "...............",
    };
    EXPECT_EQ(lit(18, 17, 15, 9), expected);
}

TEST_F(BitmapFontTest, TheLastRecordForACodeWins) {
    const std::string path = fontFile("A 1 1 0 0\n#\nA 3 1 0 2\n###\n");
    GlRecorder rec;
    BitmapFont font(hiddenGlState(), path.c_str());
    const auto lists = rec.named("glNewList");
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].args[0], lists[1].args[0]);
    font.print(20.25f, 20.25f, 0, "AA");
    EXPECT_EQ(lit(20, 20, 10, 1), std::vector<std::string>{"###..###.."});  // second bitmap, advance 5
}

TEST_F(BitmapFontTest, CodesWithoutARecordDrawNothingAndDoNotAdvance) {
    BitmapFont font(hiddenGlState(), fontFile(kCapitalA).c_str());
    font.print(20.25f, 20.25f, 0, "AA");
    const auto plain = lit(16, 16, 30, 14);
    ASSERT_TRUE(anyLit(plain));
    clear();
    font.print(20.25f, 20.25f, 0,
               "A\x01\xff"
               "A");
    EXPECT_EQ(lit(16, 16, 30, 14), plain);
    clear();
    font.print(20.25f, 20.25f, 0, "\x01 B");
    EXPECT_FALSE(anyLit(lit(16, 16, 30, 14)));
}

TEST_F(BitmapFontTest, GlyphsWithoutPixelsStillAdvance) {
    // The space has no rows (advance 3 + 1); 'z' is 0 wide with two row
    // lines that must still be skipped (advance 0 + 2).
    BitmapFont font(hiddenGlState(), fontFile("A 1 1 0 0\n#\n"
                                              "  3 0 0 1\n"
                                              "z 0 2 0 2\n###\n###\n"
                                              "B 2 1 0 0\n##\n")
                                         .c_str());
    font.print(20.25f, 20.25f, 0, "A Az B");
    // A at 0, space to 5, A at 5, z to 8, space to 12, B at 12.
    EXPECT_EQ(lit(20, 20, 16, 1), std::vector<std::string>{"#....#......##.."});
}

TEST_F(BitmapFontTest, AMissingFileLeavesAFontThatDrawsNothing) {
    GlRecorder rec;
    BitmapFont font(hiddenGlState(), tree.path("no-such-font.txt").c_str());
    EXPECT_EQ(rec.count("glGenLists"), 1u);
    EXPECT_EQ(rec.count("glNewList"), 0u);
    font.print(20.25f, 20.25f, 0, "AAA");
    font.printFormatted(20.25f, 40.25f, 0, "%d", 12345);
    EXPECT_FALSE(anyLit(lit(0, 0, 200, 100)));
}

TEST_F(BitmapFontTest, PrintIsOneRasterPositionAndOneCallOverTheBytes) {
    BitmapFont font(hiddenGlState(), fontFile(kCapitalA).c_str());
    glColor3f(0, 1, 0);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(1, 2, 0);
    GLfloat modelBefore[16], modelAfter[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelBefore);
    GLint boundBefore = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundBefore);
    GlRecorder rec;
    font.print(10, 380, 0.5f, "/home/A\xe9/");
    ASSERT_EQ(rec.count("glRasterPos3f"), 1u);
    EXPECT_EQ(rec.calls()[0].name, "glRasterPos3f");
    EXPECT_EQ(rec.calls()[0].args, (std::vector<double>{10, 380, 0.5}));
    ASSERT_EQ(rec.count("glListBase"), 1u);
    EXPECT_EQ(rec.named("glListBase")[0].args[0], font.listBase());
    const auto calls = rec.named("glCallLists");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args, (std::vector<double>{9, GL_UNSIGNED_BYTE}));
    const std::string text = "/home/A\xe9/";
    EXPECT_EQ(calls[0].bytes, std::vector<unsigned char>(text.begin(), text.end()));
    EXPECT_EQ(rec.count("glBitmap"), 0u);
    // The caller's state is as it was: matrices, colour, texturing and the
    // texture binding, alpha test.
    glGetFloatv(GL_MODELVIEW_MATRIX, modelAfter);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(modelBefore[i], modelAfter[i]);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_EQ(colour[0], 0);
    EXPECT_EQ(colour[1], 1);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
    GLint bound = -1, mode = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(bound, boundBefore);
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    // So the viewer's state cache still holds true.
    EXPECT_EQ(hiddenGlState().checkCacheMatchesGl(), "");
    // The glyphs took the raster colour: green.
    const std::vector<uint8_t> rgb = readBackBuffer(0, 0, 640, 480);
    size_t green = 0, other = 0;
    for (size_t i = 0; i < rgb.size(); i += 3) {
        if (rgb[i + 1] == 255 && rgb[i] == 0 && rgb[i + 2] == 0)
            ++green;
        else if (rgb[i] || rgb[i + 1] || rgb[i + 2])
            ++other;
    }
    EXPECT_EQ(green, 19u);  // the one 'A' the font has
    EXPECT_EQ(other, 0u);
}

TEST_F(BitmapFontTest, AClippedRasterPositionDrawsNothing) {
    BitmapFont font(hiddenGlState(), fontFile(kCapitalA).c_str());
    font.print(-5, 20.25f, 0, "AAAA");      // left of the view volume
    font.print(20.25f, 20.25f, 2, "AAAA");  // beyond the far plane
    EXPECT_FALSE(anyLit(lit(0, 0, 100, 60)));
}

TEST_F(BitmapFontTest, FormattedOutputIsCutAt1023Characters) {
    BitmapFont font(hiddenGlState(), fontFile(kCapitalA).c_str());
    GlRecorder rec;
    font.printFormatted(10, 30, 0, "FPS: %0.1f", 1000.0 / 16);
    const std::string long5000(5000, 'A');
    font.printFormatted(10, 30, 0, "%s%s", long5000.c_str(), "tail");
    const auto calls = rec.named("glCallLists");
    ASSERT_EQ(calls.size(), 2u);
    const std::string fps(calls[0].bytes.begin(), calls[0].bytes.end());
    EXPECT_EQ(fps, "FPS: 62.5");
    EXPECT_EQ(calls[1].args[0], 1023);
    EXPECT_EQ(std::string(calls[1].bytes.begin(), calls[1].bytes.end()), std::string(1023, 'A'));
}
