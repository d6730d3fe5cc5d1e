// PngWriter: writes 8-bit RGB images as PNG files for the screenshot mode.
// The encoding is libpng's, so the image data is deflate-compressed: a
// 640 x 480 frame of rooms takes a fraction of its raw 900 KB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The whole PNG file for width x height RGB pixels, rows top first, 3 bytes
// a pixel, no padding. Empty when the size is zero, negative or too large, or
// when the encoder fails.
std::vector<uint8_t> encodePng(const uint8_t* rgb, int width, int height);

// encodePng to a file; false when it cannot be encoded or fully written.
bool writePng(const std::string& path, const uint8_t* rgb, int width, int height);
