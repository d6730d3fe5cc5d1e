// TGA files into mipmapped GL textures: decode into a reusable buffer,
// upload level 0, then halve in place and upload each smaller level.
#include "image/TgaLoader.h"

#include <GL/gl.h>

#include <cstdio>
#include <new>

#include "image/TgaDecoder.h"
#include "platform/RegularFile.h"

namespace {
// Closes the file on every way out of load.
struct FileCloser {
    std::FILE* file;
    ~FileCloser() {
        if (file) std::fclose(file);
    }
};

// Number of binary digits of n: floor(log2 n) + 1, and 0 for 0.
unsigned binaryDigits(unsigned n) {
    unsigned digits = 0;
    for (; n != 0; n >>= 1) ++digits;
    return digits;
}

void uploadLevel(int level, uint16_t width, uint16_t height, uint8_t bpp, const unsigned char* pixels) {
    const GLenum format = bpp == 3 ? GL_RGB : GL_RGBA;
    glTexImage2D(GL_TEXTURE_2D, level, bpp, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
}
}  // namespace

TgaLoader::TgaLoader(uint16_t width, uint16_t height, uint16_t bytesPerPixel) {
    // The hint can describe more than 32 bits of bytes; such a hint sizes nothing
    // and the first load reserves what it needs.
    const uint64_t size = uint64_t(width) * height * bytesPerPixel;
    if (size <= UINT32_MAX) reserve(uint32_t(size));
}

uint32_t TgaLoader::reserve(uint32_t size) {
    unsigned char* block = new (std::nothrow) unsigned char[size];
    if (!block) return capacity_;
    pixels_.reset(block);  // old contents are not carried over
    capacity_ = size;
    return size;
}

bool TgaLoader::load(const char* fileName, uint32_t texture) {
    FileCloser closer{openRegularFile(fileName)};
    if (!closer.file) return false;

    TgaHeader header;
    if (readTgaHeader(closer.file, header) != TgaStatus::ok) return false;
    // A file too short for the pixels it announces is refused before the
    // buffer grows for it, so a few bytes cannot claim gigabytes.
    if (checkTgaPixelsPresent(closer.file, header) != TgaStatus::ok) return false;
    if (capacity_ < header.pixelBytes && reserve(header.pixelBytes) != header.pixelBytes) return false;
    if (readTgaPixels(closer.file, header, pixels_.get()) != TgaStatus::ok) return false;

    const uint16_t width = header.width;
    const uint16_t height = header.height;
    const uint8_t bpp = header.bytesPerPixel;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);  // rows are tightly packed
    glBindTexture(GL_TEXTURE_2D, texture);
    uploadLevel(0, width, height, bpp, pixels_.get());

    // Levels down to the one whose smaller side is a single pixel.
    const unsigned levels = binaryDigits(width < height ? width : height);
    for (unsigned i = 1; i < levels; ++i) {
        halveImage(uint16_t(width >> (i - 1)), uint16_t(height >> (i - 1)), bpp, pixels_.get());
        uploadLevel(int(i), uint16_t(width >> i), uint16_t(height >> i), bpp, pixels_.get());
    }

    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, float(GL_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, float(GL_LINEAR_MIPMAP_LINEAR));
    return true;
}

// 2 x 2 box filter written over the start of the same buffer. Each output
// pixel lands at or before the first source byte it reads, and every later
// output reads only bytes further on, so no temporary is needed and the
// filter cannot fail for want of memory.
void TgaLoader::halveImage(uint16_t width, uint16_t height, uint8_t bytesPerPixel, unsigned char* pixels) {
    const std::size_t halfWidth = width / 2;
    const std::size_t halfHeight = height / 2;
    const std::size_t bpp = bytesPerPixel;
    const std::size_t row = std::size_t(width) * bpp;  // source row, bytes
    for (std::size_t y = 0; y < halfHeight; ++y) {
        for (std::size_t x = 0; x < halfWidth; ++x) {
            const unsigned char* s = pixels + (2 * y * width + 2 * x) * bpp;
            unsigned char* d = pixels + (y * halfWidth + x) * bpp;
            for (std::size_t k = 0; k < bpp; ++k) {
                const unsigned sum = unsigned(s[k]) + s[k + bpp] + s[row + k] + s[row + k + bpp];
                d[k] = static_cast<unsigned char>(sum / 4);  // truncated
            }
        }
    }
}
