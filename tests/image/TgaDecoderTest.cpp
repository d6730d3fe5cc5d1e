// TgaDecoder: the GL-free header check and pixel reordering, from memory and
// from a file.
#include "image/TgaDecoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/TgaBytes.h"

// Builds small TGA images in memory, decodes them with decodeTga and compares the status, the
// header fields and the reordered pixels with known values. The second test takes the file route
// instead, through a temporary file holding fewer pixel bytes than its header promises. On that
// route readTgaHeader has to run first, because the header it fills is handed to
// checkTgaPixelsPresent and readTgaPixels.
TEST(TgaDecoder, StatusForEachKindOfFile) {
    Bytes good = tgaHeader(2, 1, 24);
    good.insert(good.end(), {1, 2, 3, 4, 5, 6});
    Bytes rle = good;
    rle[2] = 10;
    Bytes depth16 = good;
    depth16[16] = 16;
    // One byte less than the 6 that 2 x 1 pixels of 3 bytes need.
    Bytes shortPixels(good.begin(), good.end() - 1);
    struct Case {
        const char* name;
        Bytes bytes;
        TgaStatus status;
    };
    const Case cases[] = {
        {"accepted", good, TgaStatus::ok},
        {"run-length encoded", rle, TgaStatus::badPrefix},
        {"depth 16", depth16, TgaStatus::badDepth},
        {"65535 x 65535 x 4", tgaHeader(65535, 65535, 32), TgaStatus::tooLarge},
        {"pixels cut short", shortPixels, TgaStatus::truncated},
        {"header cut short", Bytes(good.begin(), good.begin() + 17), TgaStatus::truncated},
        {"shorter than the prefix", Bytes(good.begin(), good.begin() + 7), TgaStatus::badPrefix},
        {"empty", Bytes{}, TgaStatus::badPrefix},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TgaHeader h;
        Bytes pixels;
        EXPECT_EQ(decodeTga(c.bytes.data(), c.bytes.size(), h, pixels), c.status);
    }

    TgaHeader h;
    Bytes pixels;
    ASSERT_EQ(decodeTga(good.data(), good.size(), h, pixels), TgaStatus::ok);
    EXPECT_EQ(h.width, 2);
    EXPECT_EQ(h.height, 1);
    EXPECT_EQ(h.bytesPerPixel, 3);
    EXPECT_EQ(h.pixelBytes, 6u);
    EXPECT_EQ(pixels, (Bytes{3, 2, 1, 6, 5, 4}));
}

TEST(TgaDecoder, FileReadingStopsAtTheEndOfShortPixelData) {
    Bytes bytes = tgaHeader(4, 4, 32);
    // The header asks for 4 x 4 x 4 = 64 pixel bytes; only 10 follow it.
    bytes.resize(bytes.size() + 10, 9);
    char name[] = "/tmp/kelvane-tga-XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    std::FILE* f = fdopen(fd, "w+b");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Writing left the position at the end, and C requires a repositioning call before an update
    // stream switches from writing to reading.
    std::rewind(f);

    TgaHeader h;
    ASSERT_EQ(readTgaHeader(f, h), TgaStatus::ok);
    EXPECT_EQ(checkTgaPixelsPresent(f, h), TgaStatus::truncated);
    Bytes out(h.pixelBytes, 0);
    EXPECT_EQ(readTgaPixels(f, h, out.data()), TgaStatus::truncated);
    std::fclose(f);
    std::remove(name);
}
