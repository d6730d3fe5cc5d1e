// PngWriter: the file structure is read back here by our own small decoder
// (signature, chunk CRCs, IHDR, stored deflate blocks, Adler-32) and the
// pixels must come out as they went in.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/PngWriter.h"

namespace {

// PNG and the Adler-32 trailer store numbers with the highest byte first. Each byte is widened
// before the shift, so a top byte of 0x80 or more never lands in the sign bit of an int.
uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

struct Chunk {
    std::string type;
    std::vector<uint8_t> data;
};

// Splits a PNG into chunks, checking signature and every CRC on the way.
std::vector<Chunk> readChunks(const std::vector<uint8_t>& png) {
    const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<Chunk> chunks;
    EXPECT_GE(png.size(), 8u);
    // EXPECT only records a failure and carries on, so the early return is what keeps the reads
    // below inside the buffer.
    if (png.size() < 8) return chunks;
    EXPECT_TRUE(std::equal(signature, signature + 8, png.begin()));
    size_t pos = 8;
    // Twelve bytes is the smallest chunk: length, type and CRC of four bytes each, with no data
    // between.
    while (pos + 12 <= png.size()) {
        const uint32_t len = bigEndian32(&png[pos]);
        EXPECT_LE(pos + 12 + len, png.size());
        if (pos + 12 + len > png.size()) break;
        Chunk c;
        c.type.assign(reinterpret_cast<const char*>(&png[pos + 4]), 4);
        c.data.assign(png.begin() + long(pos + 8), png.begin() + long(pos + 8 + len));
        // The CRC covers type and data but not the length field, hence the start at pos + 4 and
        // len + 4 bytes. For an empty IEND that is just its four letters.
        EXPECT_EQ(bigEndian32(&png[pos + 8 + len]), pngCrc32(&png[pos + 4], len + 4)) << c.type;
        chunks.push_back(c);
        pos += 12 + len;
    }
    // Stray bytes after the last whole chunk, too few to form another, show up here.
    EXPECT_EQ(pos, png.size());
    return chunks;
}

// Inflates a zlib stream that may only hold stored blocks.
std::vector<uint8_t> inflateStored(const std::vector<uint8_t>& z) {
    std::vector<uint8_t> out;
    EXPECT_GE(z.size(), 6u);
    if (z.size() < 6) return out;
    EXPECT_EQ((z[0] & 0x0F), 8);                       // deflate
    // The two header bytes read as one number must divide by 31: 0x78 0x01 gives 30721 = 31 x 991.
    EXPECT_EQ(((z[0] << 8) | z[1]) % 31, 0);           // header check
    EXPECT_EQ(z[1] & 0x20, 0);                         // no dictionary
    size_t pos = 2;
    bool last = false;
    // A stored block opens with five bytes: one holding the last-block bit and two type bits, then
    // the length and its complement. Stored data ends on a byte boundary, so the next block's bits
    // are again the lowest of a byte.
    while (!last && pos + 5 <= z.size()) {
        last = z[pos] & 1;
        EXPECT_EQ((z[pos] >> 1) & 3, 0) << "only stored blocks expected";
        // Unlike the chunk fields, these two are low byte first.
        const unsigned len = z[pos + 1] | (z[pos + 2] << 8);
        const unsigned nlen = z[pos + 3] | (z[pos + 4] << 8);
        // A 1 x 1 image has 4 raw bytes, so len 0x0004 pairs with 0xFFFB.
        EXPECT_EQ(len ^ 0xFFFFu, nlen);
        pos += 5;
        if (pos + len > z.size()) {
            ADD_FAILURE() << "block runs past the stream";
            return out;
        }
        out.insert(out.end(), z.begin() + long(pos), z.begin() + long(pos + len));
        pos += len;
    }
    EXPECT_TRUE(last);
    EXPECT_EQ(pos + 4, z.size());
    if (pos + 4 <= z.size()) {
        // The checksum is taken over the unpacked bytes, not over the block headers.
        EXPECT_EQ(bigEndian32(&z[pos]), adler32(out.data(), out.size()));
    }
    return out;
}

// Decodes our own output back to RGB rows, top first.
std::vector<uint8_t> decode(const std::vector<uint8_t>& png, uint32_t& width, uint32_t& height) {
    const std::vector<Chunk> chunks = readChunks(png);
    EXPECT_EQ(chunks.size(), 3u);
    // Width and height stay as the caller set them on this path.
    if (chunks.size() != 3) return {};
    EXPECT_EQ(chunks[0].type, "IHDR");
    EXPECT_EQ(chunks[1].type, "IDAT");
    EXPECT_EQ(chunks[2].type, "IEND");
    EXPECT_TRUE(chunks[2].data.empty());
    const std::vector<uint8_t>& h = chunks[0].data;
    EXPECT_EQ(h.size(), 13u);
    width = bigEndian32(&h[0]);
    height = bigEndian32(&h[4]);
    EXPECT_EQ(h[8], 8);   // bit depth
    EXPECT_EQ(h[9], 2);   // RGB
    EXPECT_EQ(h[10], 0);
    EXPECT_EQ(h[11], 0);
    EXPECT_EQ(h[12], 0);  // not interlaced
    const std::vector<uint8_t> raw = inflateStored(chunks[1].data);
    // Every row carries one filter byte before its pixels: 640 x 480 makes 1921 x 480 = 922080
    // bytes.
    EXPECT_EQ(raw.size(), (size_t(width) * 3 + 1) * height);
    std::vector<uint8_t> rgb;
    // The size test is repeated in the loop because a failed EXPECT above does not stop it from
    // indexing past raw.
    for (uint32_t y = 0; y < height && raw.size() == (size_t(width) * 3 + 1) * height; ++y) {
        const size_t row = y * (size_t(width) * 3 + 1);
        EXPECT_EQ(raw[row], 0) << "filter of row " << y;
        rgb.insert(rgb.end(), raw.begin() + long(row + 1), raw.begin() + long(row + 1 + size_t(width) * 3));
    }
    return rgb;
}

std::vector<uint8_t> pattern(int width, int height) {
    std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
    // Bytes run 0, 7, 14, then 22, 29, 36, wrapping at 256, so the channels of a pixel differ and
    // swapped ones are noticed.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7 + i / 3);
    return rgb;
}

TEST(PngWriterTest, ChecksumsMatchKnownValues) {
    const std::string text = "123456789";
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    EXPECT_EQ(pngCrc32(p, text.size()), 0xCBF43926u);
    EXPECT_EQ(adler32(p, text.size()), 0x091E01DEu);
    EXPECT_EQ(adler32(nullptr, 0), 1u);
    // The IEND chunk's CRC every PNG ends with.
    const uint8_t iend[4] = {'I', 'E', 'N', 'D'};
    EXPECT_EQ(pngCrc32(iend, 4), 0xAE426082u);
}

TEST(PngWriterTest, RoundTripsThroughStoredBlocks) {
    // 1 x 1, one full window-sized frame (several 65535-byte blocks), and a
    // size whose raw data fills exactly one block ((1 + 3 x 1456) x 15 = 65535).
    const struct { int width, height; } sizes[] = {{1, 1}, {640, 480}, {1456, 15}, {7, 3}};
    for (const auto& s : sizes) {
        const std::vector<uint8_t> rgb = pattern(s.width, s.height);
        const std::vector<uint8_t> png = encodePng(rgb.data(), s.width, s.height);
        uint32_t width = 0, height = 0;
        const std::vector<uint8_t> back = decode(png, width, height);
        EXPECT_EQ(width, uint32_t(s.width));
        EXPECT_EQ(height, uint32_t(s.height));
        // Compared inside EXPECT_TRUE so that a mismatch does not print the pixel vectors.
        EXPECT_TRUE(back == rgb) << s.width << " x " << s.height;
    }
}

TEST(PngWriterTest, RejectsEmptyAndOversizedImages) {
    const uint8_t pixel[3] = {1, 2, 3};
    EXPECT_TRUE(encodePng(pixel, 0, 1).empty());
    EXPECT_TRUE(encodePng(pixel, 1, -1).empty());
    EXPECT_TRUE(encodePng(nullptr, 1, 1).empty());
    // The buffer holds a single pixel, so the size has to be refused before any pixel is read.
    EXPECT_TRUE(encodePng(pixel, 100000, 100000).empty());
}

TEST(PngWriterTest, WritesTheFileOrReportsFailure) {
    const std::vector<uint8_t> rgb = pattern(5, 4);
    const std::string path = testing::TempDir() + "kelvane_png_writer_test.png";
    ASSERT_TRUE(writePng(path, rgb.data(), 5, 4));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::vector<uint8_t> bytes;
    // The int keeps a 0xFF byte distinct from EOF.
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(uint8_t(c));
    std::fclose(f);
    // Removed before the comparison, so a mismatch leaves no file behind.
    std::remove(path.c_str());
    EXPECT_TRUE(bytes == encodePng(rgb.data(), 5, 4));

    EXPECT_FALSE(writePng("/nonexistent-folder/x.png", rgb.data(), 5, 4));
}

}  // namespace
