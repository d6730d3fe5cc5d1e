// TgaLoader: what reaches GL (level chain, channel order, formats, filters,
// call order), which files are refused, and how the pixel buffer grows.
#include "image/TgaLoader.h"

#include <GL/gl.h>
#include <sys/stat.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "gl/GlState.h"
#include "support/GlContext.h"
#include "support/GlRecorder.h"
#include "support/TempTree.h"
#include "support/TgaBytes.h"

namespace {
// A whole file: header then width x height pixels whose bytes count up.
Bytes tgaFile(unsigned width, unsigned height, unsigned depth, unsigned descriptor = 0) {
    // The descriptor is only passed on to the header; it changes nothing about the pixel bytes
    // appended below.
    Bytes b = tgaHeader(width, height, depth, descriptor);
    // Widening to size_t before multiplying keeps the product out of unsigned arithmetic. A 4 x 4
    // image of 24 bits gets 4 * 4 * 3 = 48 bytes, and a side of 0 gets none.
    const size_t n = size_t(width) * height * (depth / 8);
    // The cast wraps modulo 256. As 7 and 256 share no factor, the sequence repeats only after 256
    // bytes, so neighbouring pixels and rows differ.
    for (size_t i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(i * 7 + 1));
    return b;
}

std::string writeFile(const TempTree& tree, const std::string& name, const Bytes& bytes) {
    const std::string path = tree.path(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return path;
    // An empty vector may have a null data pointer, so the write is skipped; the file still exists
    // with zero bytes, which the "empty" case needs.
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

// Gives each test a GL context from GlTest, one new texture name and a temporary tree for its
// files. A test may load into the same texture several times; each upload then replaces the levels
// it names.
class TgaLoaderTest : public GlTest {
protected:
    void SetUp() override {
        // The base class goes first, since glGenTextures needs a current context.
        GlTest::SetUp();
        glGenTextures(1, &texture);
    }
    void TearDown() override { glDeleteTextures(1, &texture); }

    // Numbered names (t0.tga, t1.tga and so on) keep the files of one test apart, so several paths
    // can be collected before any of them is loaded.
    std::string file(const Bytes& bytes) { return writeFile(tree, "t" + std::to_string(counter++) + ".tga", bytes); }

    TempTree tree;
    GLuint texture = 0;
    int counter = 0;
};
}  // namespace

TEST_F(TgaLoaderTest, UploadsEveryLevelDownToOneByOneInOrder) {
    struct Case {
        unsigned width, height;
        std::vector<std::pair<int, int>> levels;
    };
    // Each step halves both sides, truncating, and holds a side at 1 once it gets there: 3 x 5
    // becomes 1 x 2, then 1 x 1. The chain ends when both sides are 1.
    const Case cases[] = {
        {128, 128, {{128, 128}, {64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}}},
        // The longer side sets the count; the shorter one stays at 1.
        {256, 64, {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}, {2, 1}, {1, 1}}},
        {64, 256, {{64, 256}, {32, 128}, {16, 64}, {8, 32}, {4, 16}, {2, 8}, {1, 4}, {1, 2}, {1, 1}}},
        {1, 8, {{1, 8}, {1, 4}, {1, 2}, {1, 1}}},
        {3, 5, {{3, 5}, {1, 2}, {1, 1}}},  // odd sides: halves are truncated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        // The hint of 128 x 128 x 3 is 49152 bytes, exactly what the largest images here (256 x 64
        // and 64 x 256, 3 bytes a pixel) take, so the buffer has no reason to grow.
        TgaLoader loader(hiddenGlState(), 128, 128, 3);
        const std::string path = file(tgaFile(c.width, c.height, 24));
        // From a cache that knows nothing, alignment and binding go to GL;
        // afterwards the cache knows them.
        hiddenGlState().forget();
        // Recording starts after the cache was cleared, and the names are compared as a whole list
        // below, so an additional recorded call fails the test as surely as a lacking one.
        GlRecorder rec;
        ASSERT_TRUE(loader.load(path.c_str(), texture));
        EXPECT_EQ(hiddenGlState().checkCacheMatchesGl(), "");
        EXPECT_TRUE(hiddenGlState().textureKnown());
        EXPECT_EQ(hiddenGlState().boundTexture(), texture);

        // State comes first, then the levels, then the two filters. For 3 x 5 that makes 2 + 3 + 2
        // = 7 calls.
        std::vector<std::string> expected{"glPixelStorei", "glBindTexture"};
        for (size_t i = 0; i < c.levels.size(); ++i) expected.push_back("glTexImage2D");
        expected.push_back("glTexParameterf");
        expected.push_back("glTexParameterf");
        EXPECT_EQ(rec.names(), expected);

        const auto& calls = rec.calls();
        // Rows are packed without padding. With GL's default alignment of 4, a row of one 3-byte
        // pixel would be read as if it took 4 bytes, shifting the rows after it.
        EXPECT_EQ(calls[0].args, (std::vector<double>{GL_UNPACK_ALIGNMENT, 1}));
        EXPECT_EQ(calls[1].args, (std::vector<double>{GL_TEXTURE_2D, double(texture)}));
        const auto uploads = rec.named("glTexImage2D");
        // Bounded by both counts, because the comparison of names above does not stop the test
        // when the numbers of levels differ.
        for (size_t i = 0; i < uploads.size() && i < c.levels.size(); ++i) {
            // The 3 after the level is the internal format given as a component count, and the 0
            // after the height is the border.
            EXPECT_EQ(uploads[i].args, (std::vector<double>{GL_TEXTURE_2D, double(i), 3, double(c.levels[i].first),
                                                            double(c.levels[i].second), 0, GL_RGB, GL_UNSIGNED_BYTE}))
                << "level " << i;
        }
        const auto filters = rec.named("glTexParameterf");
        EXPECT_EQ(filters[0].args, (std::vector<double>{GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR}));
        EXPECT_EQ(filters[1].args,
                  (std::vector<double>{GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR}));
        EXPECT_EQ(loader.capacity(), 49152u);  // the hint was big enough for all of these
    }
    // The driver took the chain: the texture is complete and filtered trilinearly.
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    GLint lastWidth = 0;
    GLint lastHeight = 0;
    // The last case, 3 x 5, is still bound, and its level 2 is the 1 x 1 end of the chain.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_WIDTH, &lastWidth);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 2, GL_TEXTURE_HEIGHT, &lastHeight);
    EXPECT_EQ(lastWidth, 1);
    EXPECT_EQ(lastHeight, 1);
}

// What a person sees: a texture of any shape, minified so that the small
// levels are used, draws its colour. An incomplete chain makes the GL turn
// texturing off, and the quad would come out in the plain drawing colour.
TEST_F(TgaLoaderTest, TexturesOfAnyShapeDrawTexturedWhenMinified) {
    // Three clearly different values, so that swapped channels can't pass within the tolerance
    // used below.
    const unsigned char red = 200, green = 40, blue = 10;
    for (const auto& size : {std::pair<unsigned, unsigned>{256, 64}, {64, 256}, {1, 512}, {512, 1}, {64, 64}}) {
        const unsigned w = size.first, h = size.second;
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        Bytes bytes = tgaHeader(w, h, 24);
        for (size_t i = 0; i < size_t(w) * h; ++i) {
            bytes.push_back(blue);  // stored blue, green, red
            bytes.push_back(green);
            bytes.push_back(red);
        }
        // The hint covers a single 3-byte pixel, while the smallest image here takes 512 x 3 =
        // 1536 bytes. Every load in this loop therefore also has to grow the buffer first.
        TgaLoader loader(hiddenGlState(), 1, 1, 3);
        ASSERT_TRUE(loader.load(file(bytes).c_str(), texture)) << loader.problem();
        EXPECT_TRUE(loader.problem().empty());

        // Wipes the quad of the previous size, which had the same colour and would otherwise hide
        // a failure to draw.
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        // GL_MODULATE multiplies the texture by the current colour. White leaves the texture as it
        // is, and an untextured quad would come out 255, 255, 255, far from the expected colour.
        glColor3f(1, 1, 1);
        // With both matrices at identity the vertex coordinates run from -1 to 1 across the
        // viewport, which the offsets below rely on.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // A 4 x 4 pixel quad near the lower-left corner: every level is
        // far smaller on screen than the image, so the smallest are sampled.
        const float x0 = -1.0f, y0 = -1.0f, dx = 8.0f / 640.0f, dy = 8.0f / 480.0f;
        // The two units of width span 640 pixels, so 8 / 640 is 4 pixels; 8 / 480 is likewise 4
        // pixels of the height.
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0);
        glVertex3f(x0, y0, 0);
        glTexCoord2f(1, 0);
        glVertex3f(x0 + dx, y0, 0);
        glTexCoord2f(1, 1);
        glVertex3f(x0 + dx, y0 + dy, 0);
        glTexCoord2f(0, 1);
        glVertex3f(x0, y0 + dy, 0);
        glEnd();
        glDisable(GL_TEXTURE_2D);
        // Pixel (1, 1) lies inside the quad, which covers 0 to 3 both ways. Its colour is unpacked
        // as red, green, blue from the high byte down, and a difference of 2 is allowed for
        // rounding.
        const uint32_t pixel = pixelAt(1, 1);
        EXPECT_NEAR(int(pixel >> 16), red, 2);
        EXPECT_NEAR(int((pixel >> 8) & 0xFF), green, 2);
        EXPECT_NEAR(int(pixel & 0xFF), blue, 2);
    }
}

// Only the first and third byte of each pixel trade places; the order of pixels and rows stays as
// stored. GL takes the first uploaded row as the bottom one, so no flip is needed.
TEST_F(TgaLoaderTest, StoredBlueGreenRedBecomesRedGreenBlueWithFirstStoredRowAtTheBottom) {
    // 2 x 2; the descriptor claims a top-left origin, which is not looked at.
    Bytes bytes = tgaHeader(2, 2, 24, 0x20);
    // Counting bytes show where each one ends up: the first pixel 1, 2, 3 must arrive as 3, 2, 1.
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    TgaLoader loader(hiddenGlState(), 128, 128, 3);
    GlRecorder rec;
    ASSERT_TRUE(loader.load(file(bytes).c_str(), texture));
    const auto uploads = rec.named("glTexImage2D");
    // A fatal check, since the uploads are indexed below. A 2 x 2 image has two levels, itself and
    // 1 x 1.
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].bytes, (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));

    // The driver holds the first stored row as row 0 (t = 0).
    Bytes back(12);
    // A row of two RGB pixels is 6 bytes. At the default pack alignment of 4 the second row would
    // start at byte 8 and end at 14, past the 12 bytes of the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, uploads[0].bytes);
}

TEST_F(TgaLoaderTest, NextLevelAveragesFourNeighboursTruncated) {
    // 2 x 2, 24-bit: red (stored third) is 10, 11, 12, 13; green 0, 0, 0, 3;
    // blue 255 everywhere.
    Bytes bytes = tgaHeader(2, 2, 24);
    // Red sums to 46 and gives 11, green sums to 3 and gives 0; rounding would give 12 and 1
    // instead. Blue sums to 1020, so the sum must be kept in more than a byte.
    const Bytes pixels = {255, 0, 10, 255, 0, 11, 255, 0, 12, 255, 3, 13};
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    TgaLoader loader(hiddenGlState(), 128, 128, 3);
    GlRecorder rec;
    ASSERT_TRUE(loader.load(file(bytes).c_str(), texture));
    const auto uploads = rec.named("glTexImage2D");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[1].bytes, (Bytes{11, 0, 255}));                          // 46 / 4 and 3 / 4 truncated
    EXPECT_EQ(Bytes(loader.pixels(), loader.pixels() + 3), uploads[1].bytes);  // smallest level stays
}

TEST_F(TgaLoaderTest, ThirtyTwoBitFilesKeepTheirAlpha) {
    Bytes bytes = tgaHeader(2, 1, 32);
    const Bytes pixels = {1, 2, 3, 200, 4, 5, 6, 100};
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    TgaLoader loader(hiddenGlState(), 128, 128, 3);
    GlRecorder rec;
    ASSERT_TRUE(loader.load(file(bytes).c_str(), texture));
    const auto uploads = rec.named("glTexImage2D");
    ASSERT_EQ(uploads.size(), 2u);  // 2 x 1, then 1 x 1
    EXPECT_EQ(uploads[0].args, (std::vector<double>{GL_TEXTURE_2D, 0, 4, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE}));
    EXPECT_EQ(uploads[0].bytes, (Bytes{3, 2, 1, 200, 6, 5, 4, 100}));
    EXPECT_EQ(uploads[1].args, (std::vector<double>{GL_TEXTURE_2D, 1, 4, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE}));
    // The height is already 1, so the single row counts as both rows of the square. For the first
    // channel (3 + 6 + 3 + 6) / 4 equals (3 + 6) / 2, truncated to 4. Alpha is averaged like the
    // colours.
    EXPECT_EQ(uploads[1].bytes, (Bytes{(3 + 6) / 2, (2 + 5) / 2, (1 + 4) / 2, (200 + 100) / 2}));
}

TEST_F(TgaLoaderTest, RefusedFilesReachNoGlCallAndLeaveTheBufferAlone) {
    // Starts from a complete 4 x 4 file and changes one header byte, so a refusal can be put down
    // to that byte alone.
    auto spoiled = [](size_t offset, unsigned char value) {
        Bytes b = tgaFile(4, 4, 24);
        b[offset] = value;
        return b;
    };
    Bytes truncated = tgaFile(4, 4, 24);
    truncated.pop_back();
    Bytes huge = tgaHeader(65535, 65535, 32);
    huge.resize(huge.size() + 100, 0);
    // Just under 2^32 = 4294967296, so a check for 32-bit overflow alone would let it through. The
    // unchanged capacity below shows that the buffer isn't enlarged on the header's word.
    Bytes fitsButShort = tgaHeader(32767, 32767, 32);  // 4294705156 bytes: fits 32 bits
    fitsButShort.resize(fitsButShort.size() + 100, 0);
    // Complete, this file has 18 + 3 = 21 bytes. Below it is cut at 7, inside the prefix, and at
    // 15, inside the rest of the header.
    const Bytes oneByOne = tgaFile(1, 1, 24);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes tooWide = tgaFile(20000, 1, 24);  // complete, but past the driver's 16384
    const Case cases[] = {
        {"run-length encoded", spoiled(2, 10)},
        {"20000 x 1", tooWide},
        {"0 x 0", tgaFile(0, 0, 24)},
        {"0 x 7", tgaFile(0, 7, 24)},
        {"7 x 0", tgaFile(7, 0, 24)},
        {"image ID", spoiled(0, 4)},
        {"colour map", spoiled(1, 1)},
        {"colour-map specification", spoiled(5, 1)},
        {"x origin", spoiled(8, 1)},
        {"y origin", spoiled(11, 1)},
        {"pixels cut short", truncated},
        {"depth 16", spoiled(16, 16)},
        {"depth 8", spoiled(16, 8)},
        {"depth 0", spoiled(16, 0)},
        {"65535 x 65535, short file", huge},
        {"32767 x 32767 x 4, short file", fitsButShort},
        {"7 bytes", Bytes(oneByOne.begin(), oneByOne.begin() + 7)},
        {"header cut after the prefix", Bytes(oneByOne.begin(), oneByOne.begin() + 15)},
        {"empty", Bytes{}},
    };
    // Shared by all cases, so the capacity check also shows that no earlier refusal changed the
    // buffer.
    TgaLoader loader(hiddenGlState(), 128, 128, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(c.bytes);
        // A new recorder for each case ties the recorded calls to this one file.
        GlRecorder rec;
        EXPECT_FALSE(loader.load(path.c_str(), texture));
        EXPECT_TRUE(rec.calls().empty());
        EXPECT_EQ(loader.capacity(), 49152u);
        EXPECT_FALSE(loader.problem().empty());
    }
    GlRecorder rec;
    EXPECT_FALSE(loader.load(tree.path("missing.tga").c_str(), texture));
    EXPECT_TRUE(rec.calls().empty());
}

// Each refusal names its rule, for the one line the viewer prints.
TEST_F(TgaLoaderTest, RefusalsSayWhichRuleTheFileBroke) {
    // The limit differs between drivers and appears in the expected message, so it is asked for
    // rather than written down.
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    ASSERT_GT(maxSide, 0);
    // The image below is maxSide + 1 wide, and the header's width field has 16 bits, so the limit
    // must leave room for one more.
    ASSERT_LT(maxSide, 65535);
    Bytes rle = tgaFile(2, 2, 24);
    rle[2] = 10;
    Bytes wide = tgaHeader(unsigned(maxSide) + 1, 1, 24);
    // All pixel bytes are supplied, so the width is the only thing wrong; a limit of 16384 needs
    // 16385 * 3 = 49155 bytes.
    wide.resize(wide.size() + size_t(maxSide + 1) * 3, 0);
    Bytes shortFile = tgaFile(4, 4, 24);
    shortFile.pop_back();
    // On Linux a directory can be opened for reading, so a successful open doesn't yet prove that
    // there is a file to read.
    ASSERT_EQ(::mkdir(tree.path("folder.tga").c_str(), 0755), 0);
    // Whole messages are compared, so a change of wording in the loader has to be repeated here.
    // The 16-bit and 0 x 0 files consist of a header only: the depth rule must win over the
    // missing pixels, and the empty image has its own message.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {file(rle), "not an uncompressed true-colour TGA (no image ID, no colour map, zero origin)"},
        {file(tgaHeader(2, 2, 16)), "pixel depth other than 24 or 32 bits"},
        {file(shortFile), "the file ends before its header or pixels do"},
        {file(wide), std::to_string(maxSide + 1) + " x 1 pixels is larger than the driver's largest texture (" +
                         std::to_string(maxSide) + " per side)"},
        {file(tgaHeader(0, 0, 24)), "the image has no pixels (a side of 0)"},
        {tree.path("folder.tga"), "not a regular file"},
        {tree.path("missing.tga"), "No such file or directory"},
    };
    // One loader serves all cases, so each refusal has to replace the text left by the one before.
    TgaLoader loader(hiddenGlState(), 4, 4, 3);
    for (const auto& c : cases) {
        EXPECT_FALSE(loader.load(c.first.c_str(), texture)) << c.first;
        EXPECT_EQ(loader.problem(), c.second);
    }
    // A successful load must clear the text of the last refusal.
    ASSERT_TRUE(loader.load(file(tgaFile(4, 4, 24)).c_str(), texture));
    EXPECT_EQ(loader.problem(), "");
}

// The sizes go equal, larger, smaller: 128 x 128 x 3 fills the hint exactly, 256 x 256 x 3 =
// 196608 makes the buffer grow, and 64 x 64 x 4 = 16384 must leave it at that size.
TEST_F(TgaLoaderTest, BufferGrowsToTheLargestImageAndNeverShrinks) {
    TgaLoader loader(hiddenGlState(), 128, 128, 3);
    EXPECT_EQ(loader.capacity(), 49152u);
    ASSERT_TRUE(loader.load(file(tgaFile(128, 128, 24)).c_str(), texture));
    EXPECT_EQ(loader.capacity(), 49152u);
    ASSERT_TRUE(loader.load(file(tgaFile(256, 256, 24)).c_str(), texture));
    EXPECT_EQ(loader.capacity(), 196608u);
    ASSERT_TRUE(loader.load(file(tgaFile(64, 64, 32)).c_str(), texture));
    EXPECT_EQ(loader.capacity(), 196608u);
}

TEST_F(TgaLoaderTest, OversizedHintsReserveNothing) {
    // A hint beyond 32 bits of bytes reserves nothing.
    TgaLoader huge(hiddenGlState(), 65535, 65535, 65535);
    // The product of the three hints taken modulo 2^32 would be 196607, which looks like a
    // reasonable size. A capacity of 0 shows that it wasn't taken for one.
    EXPECT_EQ(huge.capacity(), 0u);
}

// Builds each expected level by reading an untouched copy of the image, then runs halveImage in
// place and compares. The function is static and gets plain memory, so this test uses neither the
// fixture nor a GL context.
TEST(TgaLoaderHalveImage, InPlaceFilterMatchesASeparateBufferForEvenAndOddSides) {
    // The fixed seed yields the same images on every run, so a failure can be repeated.
    std::mt19937 random(1234);
    for (unsigned bpp : {3u, 4u}) {
        for (const auto& size : {std::pair<unsigned, unsigned>{2, 2},
                                 {8, 4},
                                 {4, 8},
                                 {5, 3},
                                 {7, 7},
                                 {64, 2},
                                 {1, 8},
                                 {8, 1},
                                 {1, 7},
                                 {5, 1},
                                 {2, 1},
                                 {1, 2}}) {
            const unsigned w = size.first, h = size.second;
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " x " + std::to_string(bpp));
            Bytes image(size_t(w) * h * bpp);
            for (auto& b : image) b = static_cast<unsigned char>(random());

            // Along a side of 1 the pair is that one pixel twice.
            const unsigned hw = w > 1 ? w / 2 : 1, hh = h > 1 ? h / 2 : 1;
            // A step of 0 makes the neighbour the pixel itself. For 8 x 1 each of the two pixels
            // is then counted twice, and dividing by 4 still gives their average.
            const unsigned sx = w > 1 ? 1 : 0, sy = h > 1 ? 1 : 0;
            const unsigned fx = w > 1 ? 2 : 1, fy = h > 1 ? 2 : 1;
            // For 5 x 3 the result is 2 x 1: its pixel (1, 0) averages columns 2 and 3 of rows 0
            // and 1, while column 4 and row 2 contribute nothing.
            Bytes expected(size_t(hw) * hh * bpp);
            for (unsigned y = 0; y < hh; ++y)
                for (unsigned x = 0; x < hw; ++x)
                    for (unsigned k = 0; k < bpp; ++k) {
                        // Widened to unsigned, so that four bytes can add up to 1020.
                        auto at = [&](unsigned px, unsigned py) { return unsigned(image[(py * w + px) * bpp + k]); };
                        const unsigned x0 = fx * x, y0 = fy * y;
                        expected[(y * hw + x) * bpp + k] = static_cast<unsigned char>(
                            (at(x0, y0) + at(x0 + sx, y0) + at(x0, y0 + sy) + at(x0 + sx, y0 + sy)) / 4);
                    }

            Bytes work = image;
            // Halving in place can work because, going upwards, the pixel written at y * hw + x
            // never lies beyond its first source pixel, and so never on a source pixel that a
            // later result still needs.
            TgaLoader::halveImage(uint16_t(w), uint16_t(h), uint8_t(bpp), work.data());
            // The new level lies packed at the front. For 8 x 4 x 3 that is 24 of 96 bytes, and
            // the other 72 must still hold the old image.
            EXPECT_EQ(Bytes(work.begin(), work.begin() + expected.size()), expected);
            EXPECT_EQ(Bytes(work.begin() + expected.size(), work.end()),
                      Bytes(image.begin() + expected.size(), image.end()))
                << "bytes past the new level are not touched";
        }
    }
}
