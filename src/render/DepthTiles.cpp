// DepthTiles: one depth read-back, reduced to the farthest depth per tile.
#include "render/DepthTiles.h"

#include <GL/gl.h>

#include <algorithm>

void DepthTiles::read(const PixelBox& viewport) {
    viewport_ = viewport;
    tilesX_ = (viewport.width + kTile - 1) / kTile;
    tilesY_ = (viewport.height + kTile - 1) / kTile;
    farthest_.assign(size_t(std::max(tilesX_, 0)) * size_t(std::max(tilesY_, 0)), 0u);
    if (farthest_.empty()) return;
    GLint bits = 0;
    glGetIntegerv(GL_DEPTH_BITS, &bits);
    margin_ = std::max(kMargin, bits > 0 && bits < 32 ? 2.0 / double((1u << bits) - 1u) : kMargin);
    // Where a viewport reaches past the window, GL may leave those pixels
    // unwritten: filled as clear first, they hide nothing.
    depth_.assign(size_t(viewport.width) * size_t(viewport.height), 0xFFFFFFFFu);
    // As unsigned integers (depth x 2^32-1): the rasterizer's own depth
    // format comes back without a conversion per pixel, about half the
    // time of floats for a 640 x 480 read. Rows of 4-byte values need no
    // padding at the pack alignments this program uses (1, and GL's default 4).
    glReadPixels(viewport.x, viewport.y, viewport.width, viewport.height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 depth_.data());
    for (int y = 0; y < viewport.height; ++y) {
        uint32_t* tiles = &farthest_[size_t(y / kTile) * size_t(tilesX_)];
        const uint32_t* row = &depth_[size_t(y) * size_t(viewport.width)];
        for (int x = 0; x < viewport.width; ++x) tiles[x / kTile] = std::max(tiles[x / kTile], row[x]);
    }
}

bool DepthTiles::hides(const PixelBox& area, double nearestDepth) const {
    if (area.width <= 0 || area.height <= 0) return true;
    if (farthest_.empty()) return false;  // nothing read: nothing known to be in front
    const int x0 = std::max(area.x - viewport_.x, 0) / kTile;
    const int y0 = std::max(area.y - viewport_.y, 0) / kTile;
    const int x1 = std::min((area.x + area.width - 1 - viewport_.x) / kTile, tilesX_ - 1);
    const int y1 = std::min((area.y + area.height - 1 - viewport_.y) / kTile, tilesY_ - 1);
    for (int ty = y0; ty <= y1; ++ty)
        for (int tx = x0; tx <= x1; ++tx)
            if (nearestDepth <= double(farthest_[size_t(ty) * size_t(tilesX_) + size_t(tx)]) / kDepthScale + margin_)
                return false;
    return true;
}
