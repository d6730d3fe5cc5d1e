// BitmapFont: the lists it compiles, the calls printing makes, and what the
// glyphs look like in the frame buffer.
#include "text/BitmapFont.h"

#include <GL/gl.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/GlContext.h"
#include "support/GlRecorder.h"
#include "support/TempTree.h"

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

TEST_F(BitmapFontTest, EachRecordBecomesOneBitmapInTheListOfItsCode) {
    const std::string path = fontFile(kCapitalA);
    GlRecorder rec;
    {
        BitmapFont font(path.c_str());
        const double base = font.listBase();
        ASSERT_NE(base, 0);
        EXPECT_EQ(rec.names(),
                  (std::vector<std::string>{"glGenLists", "glPixelStorei", "glNewList", "glBitmap", "glEndList"}));
        EXPECT_EQ(rec.calls()[0].args[0], 256);
        EXPECT_EQ(rec.calls()[1].args, (std::vector<double>{GL_UNPACK_ALIGNMENT, 1}));
        EXPECT_EQ(rec.calls()[2].args, (std::vector<double>{base + 'A', GL_COMPILE}));
        const GlCall& bitmap = rec.calls()[3];
        EXPECT_EQ(bitmap.args, (std::vector<double>{5, 7, 0, 0, 6, 0}));  // W, H, xorig, yorig D, advance W + S
        // Seven bytes, bottom row first: the top row ".###." is the last byte.
        EXPECT_EQ(bitmap.bytes, (std::vector<unsigned char>{0xC8, 0x88, 0x88, 0xF8, 0x88, 0x88, 0x70}));
        rec.clear();
    }
    ASSERT_EQ(rec.names(), std::vector<std::string>{"glDeleteLists"});
    EXPECT_EQ(rec.calls()[0].args[1], 256);
}

TEST_F(BitmapFontTest, TwoCapitalAsStandSixPixelsApart) {
    BitmapFont font(fontFile(kCapitalA).c_str());
    font.print(20.25f, 20.25f, 0, "AA");
    const std::vector<std::string> expected = {
        "..............",
        "...###...###..",
        "..#...#.#...#.",
        "..#...#.#...#.",
        "..#####.#####.",
        "..#...#.#...#.",
        "..#...#.#...#.",
        "..##..#.##..#.",
        "..............",
    };
    EXPECT_EQ(lit(18, 19, 14, 9), expected);
}

TEST_F(BitmapFontTest, NineWideGlyphsAndDescendersLandWhereTheyShould) {
    // 'W' is 9 wide with both end columns set; 'g' is one column of 7 rows
    // with 2 below the baseline; '_' marks the baseline row.
    BitmapFont font(fontFile("W 9 1 0 1\n#.......#\n"
                             "g 1 7 2 1\n#\n#\n#\n#\n#\n#\n#\n"
                             "_ 1 1 0 0\n#\n")
                        .c_str());
    font.print(20.25f, 20.25f, 0, "Wg_");
    const std::vector<std::string> expected = {
        "...............",
        "............#..",  // y = 24: the top of 'g'
        "............#..",
        "............#..",
        "............#..",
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
    BitmapFont font(path.c_str());
    const auto lists = rec.named("glNewList");
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].args[0], lists[1].args[0]);
    font.print(20.25f, 20.25f, 0, "AA");
    EXPECT_EQ(lit(20, 20, 10, 1), std::vector<std::string>{"###..###.."});  // second bitmap, advance 5
}

TEST_F(BitmapFontTest, CodesWithoutARecordDrawNothingAndDoNotAdvance) {
    BitmapFont font(fontFile(kCapitalA).c_str());
    font.print(20.25f, 20.25f, 0, "AA");
    const auto plain = lit(16, 16, 30, 14);
    ASSERT_TRUE(anyLit(plain));
    clear();
    font.print(20.25f, 20.25f, 0, "A\x01\xff" "A");
    EXPECT_EQ(lit(16, 16, 30, 14), plain);
    clear();
    font.print(20.25f, 20.25f, 0, "\x01 B");
    EXPECT_FALSE(anyLit(lit(16, 16, 30, 14)));
}

TEST_F(BitmapFontTest, GlyphsWithoutPixelsStillAdvance) {
    // The space has no rows (advance 3 + 1); 'z' is 0 wide with two row
    // lines that must still be skipped (advance 0 + 2).
    BitmapFont font(fontFile("A 1 1 0 0\n#\n"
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
    BitmapFont font(tree.path("no-such-font.txt").c_str());
    EXPECT_EQ(rec.count("glGenLists"), 1u);
    EXPECT_EQ(rec.count("glNewList"), 0u);
    font.print(20.25f, 20.25f, 0, "AAA");
    font.printFormatted(20.25f, 40.25f, 0, "%d", 12345);
    EXPECT_FALSE(anyLit(lit(0, 0, 200, 100)));
}

TEST_F(BitmapFontTest, PrintIsOneRasterPositionAndOneCallOverTheBytes) {
    BitmapFont font(fontFile(kCapitalA).c_str());
    GlRecorder rec;
    font.print(10, 580, 0.5f, "/home/A\xe9/");
    ASSERT_EQ(rec.names(), (std::vector<std::string>{"glRasterPos3f", "glListBase", "glCallLists"}));
    EXPECT_EQ(rec.calls()[0].args, (std::vector<double>{10, 580, 0.5}));
    EXPECT_EQ(rec.calls()[1].args[0], font.listBase());
    EXPECT_EQ(rec.calls()[2].args, (std::vector<double>{9, GL_UNSIGNED_BYTE}));
    const std::string text = "/home/A\xe9/";
    EXPECT_EQ(rec.calls()[2].bytes, std::vector<unsigned char>(text.begin(), text.end()));
    GLint listBase = 0;
    glGetIntegerv(GL_LIST_BASE, &listBase);
    EXPECT_EQ(GLuint(listBase), font.listBase());
}

TEST_F(BitmapFontTest, FormattedOutputIsCutAt1023Characters) {
    BitmapFont font(fontFile(kCapitalA).c_str());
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
