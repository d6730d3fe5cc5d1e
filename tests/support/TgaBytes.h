// TgaBytes: the bytes of small TGA files for the decoder's and the loader's
// tests, built in memory so each test can spoil exactly the byte it means.
#pragma once

#include <vector>

using Bytes = std::vector<unsigned char>;

// An 18-byte header of the accepted kind (uncompressed true colour, no
// identifier, no colour map): width and height little-endian, bits per
// pixel, then the descriptor byte.
inline Bytes tgaHeader(unsigned width, unsigned height, unsigned depth, unsigned descriptor = 0) {
    Bytes b(18, 0);
    b[2] = 2;
    b[12] = static_cast<unsigned char>(width & 0xFF);
    b[13] = static_cast<unsigned char>(width >> 8);
    b[14] = static_cast<unsigned char>(height & 0xFF);
    b[15] = static_cast<unsigned char>(height >> 8);
    b[16] = static_cast<unsigned char>(depth);
    b[17] = static_cast<unsigned char>(descriptor);
    return b;
}
