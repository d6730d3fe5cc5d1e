// TgaLoader: reads uncompressed true-colour TGA files (24 or 32 bits, no ID,
// no colour map, zero origin) into GL textures with a full mipmap chain built
// by 2 x 2 averaging, and trilinear filtering.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class GlState;

class TgaLoader {
public:
    // A size hint for the first buffer only: width x height x bytesPerPixel.
    // gl: the state cache of the context textures are loaded into; not
    // owned, it outlives the loader.
    TgaLoader(GlState& gl, uint16_t width, uint16_t height, uint16_t bytesPerPixel);
    TgaLoader(const TgaLoader&) = delete;
    TgaLoader& operator=(const TgaLoader&) = delete;

    // True when the texture was uploaded. Leaves the texture bound. Refuses,
    // before uploading anything or touching the buffer: files that cannot be
    // opened or are no regular files, other kinds of TGA, other depths than
    // 24 and 32 bits, images without pixels (a side of 0), a side longer than
    // the driver's largest texture, and files shorter than their pixels.
    // Also false when the pixels do not fit in memory. problem() says why.
    bool load(const char* fileName, uint32_t texture);
    // Why the last load failed, in a few words; empty after a success.
    const std::string& problem() const { return problem_; }
    // Capacity after the call: size on success, the old capacity on failure.
    uint32_t reserve(uint32_t size);
    // Replaces the buffer's start with the next level: each side halved (odd
    // edges dropped), a side of 1 kept at 1, as the GL's own level sizes
    // go. Works in place, so it needs no memory of its own and cannot fail.
    static void halveImage(uint16_t width, uint16_t height, uint8_t bytesPerPixel, unsigned char* pixels);

    uint32_t capacity() const { return capacity_; }
    const unsigned char* pixels() const { return pixels_.get(); }

private:
    GlState& gl_;                              // not owned: the context's cache
    std::unique_ptr<unsigned char[]> pixels_;  // reused across loads, only grows
    uint32_t capacity_ = 0;                    // bytes
    std::string problem_;                      // why the last load failed
};
