// Header check and pixel reordering for uncompressed true-colour TGA files.
#include "image/TgaDecoder.h"

#include <cstring>

namespace {
// No image ID, no colour map, image type 2 (uncompressed true-colour),
// an all-zero colour-map specification and a zero x and y origin.
const unsigned char kPrefix[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};

uint16_t readLe16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
}  // namespace

const char* tgaStatusText(TgaStatus status) {
    switch (status) {
    case TgaStatus::ok: return "read";
    case TgaStatus::badPrefix: return "not an uncompressed true-colour TGA (no image ID, no colour map, zero origin)";
    case TgaStatus::badDepth: return "pixel depth other than 24 or 32 bits";
    case TgaStatus::tooLarge: return "more pixel bytes than 32 bits can count";
    case TgaStatus::truncated: return "the file ends before its header or pixels do";
    }
    return "unknown TGA status";
}

TgaStatus parseTgaHeader(const unsigned char* bytes, std::size_t count, TgaHeader& header) {
    // A short header is checked as far as it goes, so that a file of a few
    // wrong bytes reads as "not ours" rather than "cut short".
    if (count == 0) return TgaStatus::badPrefix;
    const std::size_t prefixBytes = count < sizeof kPrefix ? count : sizeof kPrefix;
    if (std::memcmp(bytes, kPrefix, prefixBytes) != 0) return TgaStatus::badPrefix;
    if (count < sizeof kPrefix) return TgaStatus::badPrefix;
    if (count < kTgaHeaderSize) return TgaStatus::truncated;

    const uint8_t depth = bytes[16];  // bits per pixel; byte 17, the descriptor, is ignored
    if (depth != 24 && depth != 32) return TgaStatus::badDepth;

    const uint16_t width = readLe16(bytes + 12);
    const uint16_t height = readLe16(bytes + 14);
    const uint8_t bpp = uint8_t(depth >> 3);
    const uint64_t size = uint64_t(width) * uint64_t(height) * bpp;
    if (size > UINT32_MAX) return TgaStatus::tooLarge;

    header.width = width;
    header.height = height;
    header.bytesPerPixel = bpp;
    header.pixelBytes = uint32_t(size);
    return TgaStatus::ok;
}

TgaStatus readTgaHeader(std::FILE* file, TgaHeader& header) {
    unsigned char bytes[kTgaHeaderSize];
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, file);
    return parseTgaHeader(bytes, got, header);
}

TgaStatus checkTgaPixelsPresent(std::FILE* file, const TgaHeader& header) {
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return TgaStatus::ok;
    const long end = std::ftell(file);
    if (std::fseek(file, here, SEEK_SET) != 0) return TgaStatus::truncated;
    if (end < here) return TgaStatus::ok;
    return uint64_t(end - here) < header.pixelBytes ? TgaStatus::truncated : TgaStatus::ok;
}

TgaStatus readTgaPixels(std::FILE* file, const TgaHeader& header, unsigned char* out) {
    // The stored pixels are packed exactly like the result, so they are read
    // in one go and reordered in place.
    const std::size_t want = header.pixelBytes;
    if (want == 0) return TgaStatus::ok;
    if (std::fread(out, 1, want, file) != want) return TgaStatus::truncated;
    tgaToRgb(out, std::size_t(header.width) * header.height, header.bytesPerPixel);
    return TgaStatus::ok;
}

void tgaToRgb(unsigned char* pixels, std::size_t pixelCount, unsigned bytesPerPixel) {
    // Blue and red trade places; green and alpha stay where they are.
    for (std::size_t i = 0; i < pixelCount; ++i) {
        unsigned char* p = pixels + i * bytesPerPixel;
        const unsigned char blue = p[0];
        p[0] = p[2];
        p[2] = blue;
    }
}

TgaStatus decodeTga(const unsigned char* data, std::size_t size, TgaHeader& header,
                    std::vector<unsigned char>& pixels) {
    TgaHeader parsed;
    const TgaStatus status = parseTgaHeader(data, size, parsed);
    if (status != TgaStatus::ok) return status;
    if (size - kTgaHeaderSize < parsed.pixelBytes) return TgaStatus::truncated;
    header = parsed;
    pixels.assign(data + kTgaHeaderSize, data + kTgaHeaderSize + parsed.pixelBytes);
    tgaToRgb(pixels.data(), std::size_t(parsed.width) * parsed.height, parsed.bytesPerPixel);
    return TgaStatus::ok;
}
