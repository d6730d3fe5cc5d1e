// TgaLoader: what reaches GL (level chain, channel order, formats, filters,
// call order), which files are refused, and how the pixel buffer grows.
#include "image/TgaLoader.h"

#include <GL/gl.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "support/GlContext.h"
#include "support/GlRecorder.h"
#include "support/TempTree.h"

namespace {
using Bytes = std::vector<unsigned char>;

// An 18-byte header of the accepted kind; tests spoil single bytes of it.
Bytes tgaHeader(unsigned width, unsigned height, unsigned depth, unsigned descriptor = 0) {
    return {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0,
            static_cast<unsigned char>(width & 0xFF), static_cast<unsigned char>(width >> 8),
            static_cast<unsigned char>(height & 0xFF), static_cast<unsigned char>(height >> 8),
            static_cast<unsigned char>(depth), static_cast<unsigned char>(descriptor)};
}

// A whole file: header then width x height pixels whose bytes count up.
Bytes tgaFile(unsigned width, unsigned height, unsigned depth, unsigned descriptor = 0) {
    Bytes b = tgaHeader(width, height, depth, descriptor);
    const size_t n = size_t(width) * height * (depth / 8);
    for (size_t i = 0; i < n; ++i) b.push_back(static_cast<unsigned char>(i * 7 + 1));
    return b;
}

std::string writeFile(const TempTree& tree, const std::string& name, const Bytes& bytes) {
    const std::string path = tree.path(name);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return path;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

class TgaLoaderTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        glGenTextures(1, &texture);
    }
    void TearDown() override { glDeleteTextures(1, &texture); }

    std::string file(const Bytes& bytes) { return writeFile(tree, "t" + std::to_string(counter++) + ".tga", bytes); }

    TempTree tree;
    GLuint texture = 0;
    int counter = 0;
};
}  // namespace

TEST_F(TgaLoaderTest, UploadsEveryLevelDownToASinglePixelSideInOrder) {
    struct Case {
        unsigned width, height;
        std::vector<std::pair<int, int>> levels;
    };
    const Case cases[] = {
        {128, 128, {{128, 128}, {64, 64}, {32, 32}, {16, 16}, {8, 8}, {4, 4}, {2, 2}, {1, 1}}},
        {256, 64, {{256, 64}, {128, 32}, {64, 16}, {32, 8}, {16, 4}, {8, 2}, {4, 1}}},
        {3, 5, {{3, 5}, {1, 2}}},  // odd sides: halves are truncated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        TgaLoader loader(128, 128, 3);
        const std::string path = file(tgaFile(c.width, c.height, 24));
        GlRecorder rec;
        ASSERT_TRUE(loader.load(path.c_str(), texture));

        std::vector<std::string> expected{"glPixelStorei", "glBindTexture"};
        for (size_t i = 0; i < c.levels.size(); ++i) expected.push_back("glTexImage2D");
        expected.push_back("glTexParameterf");
        expected.push_back("glTexParameterf");
        EXPECT_EQ(rec.names(), expected);

        const auto& calls = rec.calls();
        EXPECT_EQ(calls[0].args, (std::vector<double>{GL_UNPACK_ALIGNMENT, 1}));
        EXPECT_EQ(calls[1].args, (std::vector<double>{GL_TEXTURE_2D, double(texture)}));
        const auto uploads = rec.named("glTexImage2D");
        for (size_t i = 0; i < uploads.size() && i < c.levels.size(); ++i) {
            EXPECT_EQ(uploads[i].args, (std::vector<double>{GL_TEXTURE_2D, double(i), 3, double(c.levels[i].first),
                                                             double(c.levels[i].second), 0, GL_RGB,
                                                             GL_UNSIGNED_BYTE}))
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
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 1, GL_TEXTURE_WIDTH, &lastWidth);
    EXPECT_EQ(lastWidth, 1);
}

TEST_F(TgaLoaderTest, StoredBlueGreenRedBecomesRedGreenBlueWithFirstStoredRowAtTheBottom) {
    // 2 x 2; the descriptor claims a top-left origin, which is not looked at.
    Bytes bytes = tgaHeader(2, 2, 24, 0x20);
    const Bytes pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    TgaLoader loader(128, 128, 3);
    GlRecorder rec;
    ASSERT_TRUE(loader.load(file(bytes).c_str(), texture));
    const auto uploads = rec.named("glTexImage2D");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].bytes, (Bytes{3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}));

    // The driver holds the first stored row as row 0 (t = 0).
    Bytes back(12);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, uploads[0].bytes);
}

TEST_F(TgaLoaderTest, NextLevelAveragesFourNeighboursTruncated) {
    // 2 x 2, 24-bit: red (stored third) is 10, 11, 12, 13; green 0, 0, 0, 3;
    // blue 255 everywhere.
    Bytes bytes = tgaHeader(2, 2, 24);
    const Bytes pixels = {255, 0, 10, 255, 0, 11, 255, 0, 12, 255, 3, 13};
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    TgaLoader loader(128, 128, 3);
    GlRecorder rec;
    ASSERT_TRUE(loader.load(file(bytes).c_str(), texture));
    const auto uploads = rec.named("glTexImage2D");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[1].bytes, (Bytes{11, 0, 255}));  // 46 / 4 and 3 / 4 truncated
    EXPECT_EQ(Bytes(loader.pixels(), loader.pixels() + 3), uploads[1].bytes);  // smallest level stays
}

TEST_F(TgaLoaderTest, ThirtyTwoBitFilesKeepTheirAlpha) {
    Bytes bytes = tgaHeader(2, 1, 32);
    const Bytes pixels = {1, 2, 3, 200, 4, 5, 6, 100};
    bytes.insert(bytes.end(), pixels.begin(), pixels.end());
    TgaLoader loader(128, 128, 3);
    GlRecorder rec;
    ASSERT_TRUE(loader.load(file(bytes).c_str(), texture));
    const auto uploads = rec.named("glTexImage2D");
    ASSERT_EQ(uploads.size(), 1u);  // smaller side 1: level 0 only
    EXPECT_EQ(uploads[0].args, (std::vector<double>{GL_TEXTURE_2D, 0, 4, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE}));
    EXPECT_EQ(uploads[0].bytes, (Bytes{3, 2, 1, 200, 6, 5, 4, 100}));
}

TEST_F(TgaLoaderTest, RefusedFilesReachNoGlCallAndLeaveTheBufferAlone) {
    auto spoiled = [](size_t offset, unsigned char value) {
        Bytes b = tgaFile(4, 4, 24);
        b[offset] = value;
        return b;
    };
    Bytes truncated = tgaFile(4, 4, 24);
    truncated.pop_back();
    Bytes huge = tgaHeader(65535, 65535, 32);
    huge.resize(huge.size() + 100, 0);
    Bytes fitsButShort = tgaHeader(32767, 32767, 32);  // 4294705156 bytes: fits 32 bits
    fitsButShort.resize(fitsButShort.size() + 100, 0);
    const Bytes oneByOne = tgaFile(1, 1, 24);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"run-length encoded", spoiled(2, 10)},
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
    TgaLoader loader(128, 128, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = file(c.bytes);
        GlRecorder rec;
        EXPECT_FALSE(loader.load(path.c_str(), texture));
        EXPECT_TRUE(rec.calls().empty());
        EXPECT_EQ(loader.capacity(), 49152u);
    }
    GlRecorder rec;
    EXPECT_FALSE(loader.load(tree.path("missing.tga").c_str(), texture));
    EXPECT_TRUE(rec.calls().empty());
}

TEST_F(TgaLoaderTest, BufferGrowsToTheLargestImageAndNeverShrinks) {
    TgaLoader loader(128, 128, 3);
    EXPECT_EQ(loader.capacity(), 49152u);
    ASSERT_TRUE(loader.load(file(tgaFile(128, 128, 24)).c_str(), texture));
    EXPECT_EQ(loader.capacity(), 49152u);
    ASSERT_TRUE(loader.load(file(tgaFile(256, 256, 24)).c_str(), texture));
    EXPECT_EQ(loader.capacity(), 196608u);
    ASSERT_TRUE(loader.load(file(tgaFile(64, 64, 32)).c_str(), texture));
    EXPECT_EQ(loader.capacity(), 196608u);
}

TEST_F(TgaLoaderTest, EmptyImagesAndOversizedHintsDoNotCrash) {
    // A hint beyond 32 bits of bytes reserves nothing.
    TgaLoader huge(65535, 65535, 65535);
    EXPECT_EQ(huge.capacity(), 0u);

    // Zero sides: level 0 is uploaded empty and there is no chain.
    TgaLoader loader(0, 0, 0);
    for (const auto& size : {std::pair<unsigned, unsigned>{0, 0}, {0, 7}, {7, 0}}) {
        GlRecorder rec;
        EXPECT_TRUE(loader.load(file(tgaFile(size.first, size.second, 24)).c_str(), texture));
        const auto uploads = rec.named("glTexImage2D");
        ASSERT_EQ(uploads.size(), 1u);
        EXPECT_EQ(uploads[0].args[3], size.first);
        EXPECT_EQ(uploads[0].args[4], size.second);
    }
    EXPECT_EQ(loader.capacity(), 0u);
}

TEST(TgaLoaderHalveImage, InPlaceFilterMatchesASeparateBufferForEvenAndOddSides) {
    std::mt19937 random(1234);
    for (unsigned bpp : {3u, 4u}) {
        for (const auto& size : {std::pair<unsigned, unsigned>{2, 2}, {8, 4}, {4, 8}, {5, 3}, {7, 7}, {64, 2}}) {
            const unsigned w = size.first, h = size.second;
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h) + " x " + std::to_string(bpp));
            Bytes image(size_t(w) * h * bpp);
            for (auto& b : image) b = static_cast<unsigned char>(random());

            Bytes expected(size_t(w / 2) * (h / 2) * bpp);
            for (unsigned y = 0; y < h / 2; ++y)
                for (unsigned x = 0; x < w / 2; ++x)
                    for (unsigned k = 0; k < bpp; ++k) {
                        auto at = [&](unsigned px, unsigned py) { return unsigned(image[(py * w + px) * bpp + k]); };
                        expected[(y * (w / 2) + x) * bpp + k] = static_cast<unsigned char>(
                            (at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) + at(2 * x + 1, 2 * y + 1)) / 4);
                    }

            Bytes work = image;
            TgaLoader::halveImage(uint16_t(w), uint16_t(h), uint8_t(bpp), work.data());
            EXPECT_EQ(Bytes(work.begin(), work.begin() + expected.size()), expected);
            EXPECT_EQ(Bytes(work.begin() + expected.size(), work.end()),
                      Bytes(image.begin() + expected.size(), image.end()))
                << "bytes past the new level are not touched";
        }
    }
}
