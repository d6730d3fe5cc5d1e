// PngWriter: every file is read back by libpng's decoder, which checks the
// signature, the chunk CRCs and the zlib stream; the pixels must come out as
// they went in, and a picture with large flat areas must actually shrink.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "image/PngWriter.h"

namespace {

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

struct Decoded {
    bool ok = false;
    std::string message;  // libpng's reason when not ok
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows top first
};

Decoded decode(const std::vector<uint8_t>& png) {
    Decoded out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
        out.message = image.message;
        return out;
    }
    image.format = PNG_FORMAT_RGB;
    out.width = image.width;
    out.height = image.height;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    out.ok = png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
    if (!out.ok) out.message = image.message;
    png_image_free(&image);
    return out;
}

// The header as the file states it: 8-bit RGB, not interlaced, IHDR first.
void expectRgb8Header(const std::vector<uint8_t>& png, int width, int height) {
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    ASSERT_GE(png.size(), 33u);
    EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
    EXPECT_EQ(std::string(png.begin() + 12, png.begin() + 16), "IHDR");
    EXPECT_EQ(bigEndian32(&png[16]), uint32_t(width));
    EXPECT_EQ(bigEndian32(&png[20]), uint32_t(height));
    EXPECT_EQ(png[24], 8);  // bit depth
    EXPECT_EQ(png[25], 2);  // colour type: RGB
    EXPECT_EQ(png[28], 0);  // not interlaced
}

std::vector<uint8_t> pattern(int width, int height) {
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7 + i / 3);
    return rgb;
}

TEST(PngWriterTest, RoundTripsThroughTheDecoder) {
    // One pixel, a whole window-sized frame, an odd small size, a wide strip.
    const struct { int width, height; } sizes[] = {{1, 1}, {640, 480}, {7, 3}, {1456, 15}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        const std::vector<uint8_t> rgb = pattern(s.width, s.height);
        const std::vector<uint8_t> png = encodePng(rgb.data(), s.width, s.height);
        expectRgb8Header(png, s.width, s.height);
        const Decoded back = decode(png);
        ASSERT_TRUE(back.ok) << back.message;
        EXPECT_EQ(back.width, uint32_t(s.width));
        EXPECT_EQ(back.height, uint32_t(s.height));
        EXPECT_TRUE(back.rgb == rgb);
    }
}

TEST(PngWriterTest, FlatAreasAreCompressed) {
    // A frame like the viewer's: a few flat bands of colour. Stored unpacked
    // it would take over 900 KB; compressed it must take a small share.
    const int width = 640, height = 480;
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
            p[0] = y < 160 ? 0 : 200;
            p[1] = x < 320 ? 40 : 90;
            p[2] = 160;
        }
    const std::vector<uint8_t> png = encodePng(rgb.data(), width, height);
    EXPECT_LT(png.size(), rgb.size() / 20);
    const Decoded back = decode(png);
    ASSERT_TRUE(back.ok) << back.message;
    EXPECT_TRUE(back.rgb == rgb);
}

TEST(PngWriterTest, RejectsEmptyAndOversizedImages) {
    const uint8_t pixel[3] = {1, 2, 3};
    EXPECT_TRUE(encodePng(pixel, 0, 1).empty());
    EXPECT_TRUE(encodePng(pixel, 1, -1).empty());
    EXPECT_TRUE(encodePng(nullptr, 1, 1).empty());
    EXPECT_TRUE(encodePng(pixel, 100000, 100000).empty());
    EXPECT_TRUE(encodePng(pixel, 16385, 1).empty());
}

TEST(PngWriterTest, WritesTheFileOrReportsFailure) {
    const std::vector<uint8_t> rgb = pattern(5, 4);
    const std::string path = testing::TempDir() + "kelvane_png_writer_test.png";
    ASSERT_TRUE(writePng(path, rgb.data(), 5, 4));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes;
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(uint8_t(c));
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_TRUE(bytes == encodePng(rgb.data(), 5, 4));
    const Decoded back = decode(bytes);
    ASSERT_TRUE(back.ok) << back.message;
    EXPECT_TRUE(back.rgb == rgb);

    EXPECT_FALSE(writePng("/nonexistent-folder/x.png", rgb.data(), 5, 4));
    EXPECT_FALSE(writePng(path, rgb.data(), 0, 4));
    EXPECT_NE(::access(path.c_str(), F_OK), 0) << "no file for an image that cannot be encoded";
}

}  // namespace
