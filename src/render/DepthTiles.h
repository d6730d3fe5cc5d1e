// DepthTiles: the depth buffer as it stands mid-frame, read back once and
// kept as the farthest depth of each 16 x 16 pixel tile, to tell whether
// something not yet drawn could still pass the depth test anywhere.
// Exact by construction: a box whose nearest point lies behind every stored
// depth of the tiles it covers has no fragment that can pass GL_LEQUAL.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/ScreenRect.h"

class DepthTiles {
public:
    // Reads GL's depth buffer over `viewport` (window pixels); waits for the
    // drawing queued so far, as any read-back does.
    void read(const PixelBox& viewport);
    // True when nothing at window depth nearestDepth or farther can pass the
    // depth test at any pixel of `area`, which must lie in the viewport read.
    bool hides(const PixelBox& area, double nearestDepth) const;

    static constexpr int kTile = 16;  // pixels a side
    // A fragment's depth is interpolated in float and rounded to the depth
    // buffer's bits: what is hidden must lie further than the stored depth
    // by this, or by two steps of the buffer if those are larger.
    static constexpr double kMargin = 1e-5;

private:
    PixelBox viewport_;
    double margin_ = kMargin;
    int tilesX_ = 0;
    int tilesY_ = 0;
    // Depths as read: 0..1 scaled to the whole unsigned range.
    static constexpr double kDepthScale = 4294967295.0;
    std::vector<uint32_t> depth_;     // the last read, kept to reuse its memory
    std::vector<uint32_t> farthest_;  // per tile, as read, row-major from the viewport's bottom left
};
