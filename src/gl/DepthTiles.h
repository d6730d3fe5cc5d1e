// DepthTiles: the depth buffer as it stands mid-frame, read back once and
// kept pixel by pixel and as the farthest depth of each 16 x 16 pixel tile,
// to tell whether something not yet drawn could still pass the depth test
// anywhere. Exact by construction: a box whose nearest point lies behind
// every stored depth of the tiles it covers, or a flat polygon behind the
// stored depth at every pixel it could cover, has no fragment that can
// pass GL_LEQUAL. Depths only come nearer as a frame goes on, so a read
// stays a sound answer for everything drawn after it in the same frame.
#pragma once

#include <cstdint>
#include <vector>

#include "geometry/ScreenRect.h"
#include "geometry/WindowPoint.h"

class DepthTiles {
public:
    // Reads GL's depth buffer over `viewport` (window pixels); waits for the
    // drawing queued so far, as any read-back does.
    void read(const PixelBox& viewport);
    // True when nothing at window depth nearestDepth or farther can pass the
    // depth test at any pixel of `area`; false when `area` reaches past the
    // pixels read.
    bool hides(const PixelBox& area, double nearestDepth) const;

    // True when no fragment of the flat convex polygon with these corners
    // (in order round it, all in front of the near plane) can pass the
    // depth test at any pixel of `area`: each pixel centre it could cover
    // is tested against the depth read there. False when nothing was read
    // or when it could cover a pixel of `area` that was not. Pixels of
    // `done` are passed over: the caller has already sent every fragment
    // the polygon has there.
    bool hidesPolygon(const WindowPoint* corners, int count, const PixelBox& area,
                      const PixelBox& done = PixelBox()) const;

    static constexpr int kTile = 16;  // pixels a side
    // A fragment's depth is interpolated in float and rounded to the depth
    // buffer's bits: what is hidden must lie further than the stored depth
    // by this, or by two steps of the buffer if those are larger.
    static constexpr double kMargin = 1e-5;
    // How far (pixels) outside a polygon a covered pixel centre may lie:
    // the rasterizer snaps corners to 1/256 px, and ours are projected in
    // double where GL works in float.
    static constexpr double kEdgeSlack = 0.05;

private:
    bool holds(const PixelBox& area) const;  // every pixel of area was read

    PixelBox viewport_;  // the pixels read
    double margin_ = kMargin;
    int tilesX_ = 0;
    int tilesY_ = 0;
    // Depths as read: 0..1 scaled to the whole unsigned range.
    static constexpr double kDepthScale = 4294967295.0;
    std::vector<uint32_t> depth_;     // the last read, kept to reuse its memory
    std::vector<uint32_t> farthest_;  // per tile, as read, row-major from the viewport's bottom left
};
