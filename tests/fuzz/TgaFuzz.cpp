// Fuzzes TGA reading the way the loader does it (header, presence check,
// buffer sized from the header, pixels, then the halving chain over that
// buffer) and checks the in-memory decoder agrees with it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/TgaDecoder.h"
#include "image/TgaLoader.h"

namespace {

unsigned binaryDigits(unsigned n) {
    unsigned digits = 0;
    for (; n != 0; n >>= 1) ++digits;
    return digits;
}

uint16_t halfSide(uint16_t side) { return side > 1 ? uint16_t(side / 2) : side; }

// The loader's mipmap loop, over a buffer exactly as large as level 0: down
// to 1 x 1, a side of 1 staying 1. Images with a side of 0 are refused.
void halveAllLevels(const TgaHeader& header, unsigned char* pixels) {
    uint16_t width = header.width;
    uint16_t height = header.height;
    if (width == 0 || height == 0) return;
    const unsigned levels = binaryDigits(width > height ? width : height);
    for (unsigned i = 1; i < levels; ++i) {
        TgaLoader::halveImage(width, height, header.bytesPerPixel, pixels);
        width = halfSide(width);
        height = halfSide(height);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TgaHeader fromMemory;
    std::vector<unsigned char> decoded;
    const TgaStatus memoryStatus = decodeTga(data, size, fromMemory, decoded);
    if (memoryStatus == TgaStatus::ok && decoded.size() != fromMemory.pixelBytes) std::abort();

    // fmemopen wants a non-empty writable-looking buffer; keep a private copy.
    std::vector<unsigned char> copy(data, data + size);
    copy.push_back(0);
    std::FILE* file = fmemopen(copy.data(), size, "rb");
    if (!file) return 0;
    TgaHeader header;
    TgaStatus status = readTgaHeader(file, header);
    if (status == TgaStatus::ok) status = checkTgaPixelsPresent(file, header);
    if (status == TgaStatus::ok) {
        std::vector<unsigned char> pixels(header.pixelBytes);
        status = readTgaPixels(file, header, pixels.data());
        if (status == TgaStatus::ok) {
            // Both readers must accept the same files and give the same pixels.
            if (memoryStatus != TgaStatus::ok || pixels != decoded) std::abort();
            halveAllLevels(header, pixels.data());
        }
    }
    std::fclose(file);
    if (memoryStatus == TgaStatus::ok && status != TgaStatus::ok) std::abort();
    return 0;
}
