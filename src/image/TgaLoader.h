// TgaLoader: reads uncompressed true-colour TGA files (24 or 32 bits, no ID,
// no colour map, zero origin) into GL textures with a full mipmap chain built
// by 2 x 2 averaging, and trilinear filtering.
#pragma once

#include <cstdint>
#include <memory>

class TgaLoader {
public:
    // A size hint for the first buffer only: width x height x bytesPerPixel.
    TgaLoader(uint16_t width, uint16_t height, uint16_t bytesPerPixel);
    TgaLoader(const TgaLoader&) = delete;
    TgaLoader& operator=(const TgaLoader&) = delete;

    // True when the texture was uploaded. Leaves the texture bound. Refuses,
    // before touching GL or the buffer: other depths than 24 and 32 bits,
    // images of more than 4 GiB - 1 bytes and files shorter than their pixels.
    bool load(const char* fileName, uint32_t texture);
    // Capacity after the call: size on success, the old capacity on failure.
    uint32_t reserve(uint32_t size);
    // Replaces the buffer's start with the next, half-size level (odd edges
    // dropped). Works in place, so it needs no memory of its own and cannot fail.
    static void halveImage(uint16_t width, uint16_t height, uint8_t bytesPerPixel,
                           unsigned char* pixels);

    uint32_t capacity() const { return capacity_; }
    const unsigned char* pixels() const { return pixels_.get(); }

private:
    std::unique_ptr<unsigned char[]> pixels_;  // reused across loads, only grows
    uint32_t capacity_ = 0;                    // bytes
};
