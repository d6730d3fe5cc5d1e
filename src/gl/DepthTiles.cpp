// DepthTiles: one depth read-back, reduced to the farthest depth per tile.
#include "gl/DepthTiles.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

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
    // format comes back without a conversion per pixel, much faster than
    // floats (docs/rendering.md). Rows of 4-byte values need no
    // padding at the pack alignments this program uses (1, and GL's default 4).
    glReadPixels(viewport.x, viewport.y, viewport.width, viewport.height, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                 depth_.data());
    for (int y = 0; y < viewport.height; ++y) {
        uint32_t* tiles = &farthest_[size_t(y / kTile) * size_t(tilesX_)];
        const uint32_t* row = &depth_[size_t(y) * size_t(viewport.width)];
        for (int x = 0; x < viewport.width; ++x) tiles[x / kTile] = std::max(tiles[x / kTile], row[x]);
    }
}

bool DepthTiles::holds(const PixelBox& area) const {
    return area.x >= viewport_.x && area.y >= viewport_.y && area.x + area.width <= viewport_.x + viewport_.width &&
           area.y + area.height <= viewport_.y + viewport_.height;
}

bool DepthTiles::hides(const PixelBox& area, double nearestDepth) const {
    if (area.width <= 0 || area.height <= 0) return true;
    if (farthest_.empty()) return false;  // nothing read: nothing known to be in front
    if (!holds(area)) return false;       // pixels not read: nothing known there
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

// Over a flat polygon the window depth is affine in window x and y (that is
// how GL interpolates it), so the plane through three corners gives each
// covered pixel centre's depth; a fragment there lies on a triangle of
// snapped corners and so can come nearer by at most the plane's slope over
// kEdgeSlack. Where the polygon is seen edge on, the slope says little and
// its nearest corner bounds every fragment instead.
bool DepthTiles::hidesPolygon(const WindowPoint* corners, int count, const PixelBox& area, const PixelBox& done) const {
    if (farthest_.empty() || count < 3) return false;
    if (area.width <= 0 || area.height <= 0) return true;
    const int x0 = area.x, y0 = area.y;
    const int x1 = area.x + area.width, y1 = area.y + area.height;  // past the last

    double nearest = corners[0].depth, top = corners[0].y, bottom = corners[0].y;
    for (int i = 1; i < count; ++i) {
        nearest = std::min(nearest, corners[i].depth);
        top = std::max(top, corners[i].y);
        bottom = std::min(bottom, corners[i].y);
    }
    // The plane from the fan triangle of largest area; kept only when it
    // holds every corner within the depth margin.
    const WindowPoint& o = corners[0];
    double slopeX = 0.0, slopeY = 0.0, largest = 0.0;
    for (int i = 1; i + 1 < count; ++i) {
        const WindowPoint& p = corners[i];
        const WindowPoint& q = corners[i + 1];
        const double det = (p.x - o.x) * (q.y - o.y) - (q.x - o.x) * (p.y - o.y);
        if (std::fabs(det) <= largest) continue;
        largest = std::fabs(det);
        slopeX = ((p.depth - o.depth) * (q.y - o.y) - (q.depth - o.depth) * (p.y - o.y)) / det;
        slopeY = ((p.x - o.x) * (q.depth - o.depth) - (q.x - o.x) * (p.depth - o.depth)) / det;
    }
    bool flat = largest > 1e-6;
    double residual = 0.0;
    for (int i = 0; flat && i < count; ++i)
        residual = std::max(residual, std::fabs(o.depth + slopeX * (corners[i].x - o.x) +
                                                slopeY * (corners[i].y - o.y) - corners[i].depth));
    flat = flat && residual < margin_ && std::isfinite(slopeX) && std::isfinite(slopeY);
    const double slack = (std::fabs(slopeX) + std::fabs(slopeY)) * kEdgeSlack + residual;

    // Clamped before converting: a corner the near plane cut can lie far off screen.
    auto firstCentre = [](double from, int lo, int hi) {
        return int(std::ceil(std::clamp(from - 0.5, lo - 1.0, hi + 1.0)));
    };
    auto lastCentre = [](double to, int lo, int hi) {
        return int(std::floor(std::clamp(to - 0.5, lo - 1.0, hi + 1.0)));
    };
    const int rowFirst = std::max(y0, firstCentre(bottom - kEdgeSlack, y0, y1));
    const int rowLast = std::min(y1 - 1, lastCentre(top + kEdgeSlack, y0, y1));
    for (int row = rowFirst; row <= rowLast; ++row) {
        // The polygon's reach along this row of centres, give or take the slack.
        const double yc = row + 0.5, band0 = yc - kEdgeSlack, band1 = yc + kEdgeSlack;
        double left = HUGE_VAL, right = -HUGE_VAL;
        for (int i = 0; i < count; ++i) {
            const WindowPoint& p = corners[i];
            const WindowPoint& q = corners[(i + 1) % count];
            if ((p.y < band0 && q.y < band0) || (p.y > band1 && q.y > band1)) continue;
            double t0 = 0.0, t1 = 1.0;
            if (q.y != p.y) {
                t0 = (band0 - p.y) / (q.y - p.y);
                t1 = (band1 - p.y) / (q.y - p.y);
                if (t0 > t1) std::swap(t0, t1);
                t0 = std::max(t0, 0.0);
                t1 = std::min(t1, 1.0);
            }
            const double xa = p.x + t0 * (q.x - p.x), xb = p.x + t1 * (q.x - p.x);
            left = std::min({left, xa, xb});
            right = std::max({right, xa, xb});
        }
        if (left > right) continue;
        const int first = std::max(x0, firstCentre(left - kEdgeSlack, x0, x1));
        const int last = std::min(x1 - 1, lastCentre(right + kEdgeSlack, x0, x1));
        if (first > last) continue;
        // A pixel it could cover that was not read: nothing known there.
        if (row < viewport_.y || row >= viewport_.y + viewport_.height || first < viewport_.x ||
            last >= viewport_.x + viewport_.width)
            return false;
        const uint32_t* stored = &depth_[size_t(row - viewport_.y) * size_t(viewport_.width)];
        const uint32_t* tiles = &farthest_[size_t((row - viewport_.y) / kTile) * size_t(tilesX_)];
        const bool doneRow = row >= done.y && row < done.y + done.height;
        auto boundAt = [&](int x) {
            return flat ? std::max(nearest, o.depth + slopeX * (x + 0.5 - o.x) + slopeY * (yc - o.y) - slack) : nearest;
        };
        for (int x = first; x <= last; ++x) {
            // The rest of this row within the tile: the bound is affine
            // along it (or constant), so its least value is at an end; when
            // even that lies behind the tile's farthest stored depth, every
            // pixel of the run is hidden (a tall wall behind nearer ones
            // covers tens of thousands of pixels).
            const int tile = (x - viewport_.x) / kTile;
            const int runEnd = std::min(last, viewport_.x + (tile + 1) * kTile - 1);
            const double runBound = std::min(boundAt(x), boundAt(runEnd));
            if (double(tiles[tile]) < (runBound - margin_) * kDepthScale) {
                x = runEnd;
                continue;
            }
            for (; x <= runEnd; ++x) {
                if (doneRow && x >= done.x && x < done.x + done.width) continue;
                if (double(stored[x - viewport_.x]) >= (boundAt(x) - margin_) * kDepthScale) return false;
            }
            x = runEnd;
        }
    }
    return true;
}
