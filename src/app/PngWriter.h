// PngWriter: writes 8-bit RGB images as PNG files for the screenshot mode.
// The image data goes into stored (uncompressed) deflate blocks: screenshots
// are rare and small, and this keeps the encoder a page long.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// CRC-32 as PNG chunks use it (polynomial 0xEDB88320), over len bytes.
uint32_t pngCrc32(const uint8_t* data, size_t len, uint32_t crc = 0);
// Adler-32 as the zlib stream inside IDAT ends with it.
uint32_t adler32(const uint8_t* data, size_t len);

// The whole PNG file for width x height RGB pixels, rows top first, 3 bytes
// a pixel, no padding. Empty when the size is zero, negative or too large.
std::vector<uint8_t> encodePng(const uint8_t* rgb, int width, int height);

// encodePng to a file; false when it cannot be encoded or fully written.
bool writePng(const std::string& path, const uint8_t* rgb, int width, int height);
