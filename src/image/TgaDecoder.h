// TgaDecoder: the GL-free half of TGA loading. It checks the header of an
// uncompressed true-colour file (24 or 32 bits, no image ID, no colour map,
// zero origin) and turns the stored blue-green-red(-alpha) pixels into
// tightly packed RGB or RGBA bytes. TgaLoader uploads what this produces;
// kept apart so that it can be exercised without a rendering context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

// Size of the fixed header in front of the pixels, in bytes.
constexpr std::size_t kTgaHeaderSize = 18;

enum class TgaStatus {
    ok,
    badPrefix,  // ID, colour map, image type or origin not the accepted ones
    badDepth,   // pixel depth other than 24 or 32 bits
    tooLarge,   // width x height x bytes per pixel does not fit 32 bits
    truncated,  // the data ends before the header or the pixels do
};

struct TgaHeader {
    uint16_t width = 0;         // pixels
    uint16_t height = 0;        // pixels
    uint8_t bytesPerPixel = 0;  // 3 or 4 once accepted
    uint32_t pixelBytes = 0;    // width x height x bytesPerPixel
};

// A few words for a status, for the message that names a refused file.
const char* tgaStatusText(TgaStatus status);

// Checks the 18 header bytes; fills header only when the result is ok.
TgaStatus parseTgaHeader(const unsigned char* bytes, std::size_t count, TgaHeader& header);

// Reads and checks the header at the file's current position.
TgaStatus readTgaHeader(std::FILE* file, TgaHeader& header);

// Whether a seekable file still holds pixelBytes bytes after its current
// position; lets a caller refuse a short file before sizing a buffer for it.
// Files that cannot seek answer ok and are caught by readTgaPixels instead.
TgaStatus checkTgaPixelsPresent(std::FILE* file, const TgaHeader& header);

// Reads header.pixelBytes bytes of pixels into out (which must hold that
// many) and reorders them to RGB(A). Bytes past what the file held are left
// as they were and the result is truncated.
TgaStatus readTgaPixels(std::FILE* file, const TgaHeader& header, unsigned char* out);

// Reorders stored blue-green-red(-alpha) pixels to red-green-blue(-alpha) in place.
void tgaToRgb(unsigned char* pixels, std::size_t pixelCount, unsigned bytesPerPixel);

// Whole-image decode from memory: header and pixels, pixels resized to fit.
TgaStatus decodeTga(const unsigned char* data, std::size_t size, TgaHeader& header, std::vector<unsigned char>& pixels);
