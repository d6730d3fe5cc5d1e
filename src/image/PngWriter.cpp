// PNG encoding through libpng's simplified interface, which keeps libpng's
// error jumps inside the library: a failure comes back as a return value, so
// nothing unwinds through our frames.
#include "image/PngWriter.h"

#include <png.h>

#include <cstdio>

namespace {

// Keeps the raw image well inside what one process should hold.
const int kMaxSide = 16384;  // pixels

}  // namespace

std::vector<uint8_t> encodePng(const uint8_t* rgb, int width, int height) {
    if (!rgb || width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return {};

    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGB;

    // The worst case of the encoded size, so one pass fills the buffer.
    std::vector<uint8_t> png(PNG_IMAGE_PNG_SIZE_MAX(image));
    png_alloc_size_t size = png.size();
    const png_int_32 rowStride = png_int_32(width) * 3;  // bytes, positive: rows top first
    if (!png_image_write_to_memory(&image, png.data(), &size, 0, rgb, rowStride, nullptr)) {
        png_image_free(&image);
        return {};
    }
    png.resize(size);
    return png;
}

bool writePng(const std::string& path, const uint8_t* rgb, int width, int height) {
    const std::vector<uint8_t> png = encodePng(rgb, width, height);
    if (png.empty()) return false;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}
