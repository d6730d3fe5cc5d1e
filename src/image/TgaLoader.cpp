// TGA files into mipmapped GL textures: decode into a reusable buffer,
// upload level 0, then halve in place and upload each smaller level.
#include "image/TgaLoader.h"

#include <GL/gl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "gl/GlState.h"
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

// The next level's side: halved, never below 1.
uint16_t halfSide(uint16_t side) { return side > 1 ? uint16_t(side / 2) : side; }

void uploadLevel(int level, uint16_t width, uint16_t height, uint8_t bpp, const unsigned char* pixels) {
    const GLenum format = bpp == 3 ? GL_RGB : GL_RGBA;
    glTexImage2D(GL_TEXTURE_2D, level, bpp, width, height, 0, format, GL_UNSIGNED_BYTE, pixels);
}
}  // namespace

TgaLoader::TgaLoader(GlState& gl, uint16_t width, uint16_t height, uint16_t bytesPerPixel) : gl_(gl) {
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
    problem_.clear();
    bool notRegular = false;
    FileCloser closer{openRegularFile(fileName, &notRegular)};
    if (!closer.file) {
        problem_ = notRegular ? "not a regular file" : std::strerror(errno);
        return false;
    }

    TgaHeader header;
    const TgaStatus headerStatus = readTgaHeader(closer.file, header);
    if (headerStatus != TgaStatus::ok) {
        problem_ = tgaStatusText(headerStatus);
        return false;
    }
    const uint16_t width = header.width;
    const uint16_t height = header.height;
    if (width == 0 || height == 0) {
        // No level 0 could be made of it; GL would leave the texture incomplete.
        problem_ = "the image has no pixels (a side of 0)";
        return false;
    }
    GLint maxSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
    if (maxSide > 0 && (width > maxSide || height > maxSide)) {
        problem_ = std::to_string(width) + " x " + std::to_string(height) +
                   " pixels is larger than the driver's largest texture (" + std::to_string(maxSide) + " per side)";
        return false;
    }
    // A file too short for the pixels it announces is refused before the
    // buffer grows for it, so a few bytes cannot claim gigabytes.
    const TgaStatus presentStatus = checkTgaPixelsPresent(closer.file, header);
    if (presentStatus != TgaStatus::ok) {
        problem_ = tgaStatusText(presentStatus);
        return false;
    }
    if (capacity_ < header.pixelBytes && reserve(header.pixelBytes) != header.pixelBytes) {
        problem_ = "not enough memory for its pixels";
        return false;
    }
    const TgaStatus pixelStatus = readTgaPixels(closer.file, header, pixels_.get());
    if (pixelStatus != TgaStatus::ok) {
        problem_ = tgaStatusText(pixelStatus);
        return false;
    }

    const uint8_t bpp = header.bytesPerPixel;
    gl_.setPixelStore(GL_UNPACK_ALIGNMENT, 1);  // rows are tightly packed
    gl_.bindTexture(texture);
    uploadLevel(0, width, height, bpp, pixels_.get());

    // Every level down to 1 x 1: the longer side sets the count, and a side
    // that reached 1 stays 1. A chain that stopped at the shorter side would
    // leave a non-square texture incomplete, which the GL draws untextured.
    uint16_t levelWidth = width;
    uint16_t levelHeight = height;
    const unsigned levels = binaryDigits(width > height ? width : height);
    for (unsigned i = 1; i < levels; ++i) {
        halveImage(levelWidth, levelHeight, bpp, pixels_.get());
        levelWidth = halfSide(levelWidth);
        levelHeight = halfSide(levelHeight);
        uploadLevel(int(i), levelWidth, levelHeight, bpp, pixels_.get());
    }

    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, float(GL_LINEAR));
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, float(GL_LINEAR_MIPMAP_LINEAR));
    return true;
}

// 2 x 2 box filter written over the start of the same buffer. Each output
// pixel lands at or before the first source byte it reads, and every later
// output reads only bytes further on, so no temporary is needed and the
// filter cannot fail for want of memory. Along a side of 1 the "pair" is the
// one pixel taken twice, so the sum still holds four values.
void TgaLoader::halveImage(uint16_t width, uint16_t height, uint8_t bytesPerPixel, unsigned char* pixels) {
    const std::size_t halfWidth = halfSide(width);
    const std::size_t halfHeight = halfSide(height);
    const std::size_t bpp = bytesPerPixel;
    const std::size_t row = std::size_t(width) * bpp;  // source row, bytes
    const std::size_t stepX = width > 1 ? bpp : 0;     // to the pair's second pixel
    const std::size_t stepY = height > 1 ? row : 0;    // to the pair's second row
    const std::size_t sourceX = width > 1 ? 2 : 1;     // source pixels per output pixel
    const std::size_t sourceY = height > 1 ? 2 : 1;
    if (width == 0 || height == 0) return;
    for (std::size_t y = 0; y < halfHeight; ++y) {
        for (std::size_t x = 0; x < halfWidth; ++x) {
            const unsigned char* s = pixels + (sourceY * y * width + sourceX * x) * bpp;
            unsigned char* d = pixels + (y * halfWidth + x) * bpp;
            for (std::size_t k = 0; k < bpp; ++k) {
                const unsigned sum = unsigned(s[k]) + s[k + stepX] + s[stepY + k] + s[stepY + k + stepX];
                d[k] = static_cast<unsigned char>(sum / 4);  // truncated
            }
        }
    }
}
