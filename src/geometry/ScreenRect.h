// ScreenRect: an axis-aligned rectangle in window pixels (x right, y up, the
// pixel (i, j) has its centre at (i + 0.5, j + 0.5)), used to narrow what
// is drawn behind an opening to the part of the screen the opening covers.
// An empty rectangle has x0 > x1 or y0 > y1.
#pragma once

#include <algorithm>
#include <cmath>

// Integer pixels: the scissor box that holds a rectangle's pixel centres.
struct PixelBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    PixelBox intersected(const PixelBox& o) const {
        const int left = std::max(x, o.x), bottom = std::max(y, o.y);
        const int right = std::min(x + width, o.x + o.width), top = std::min(y + height, o.y + o.height);
        if (right <= left || top <= bottom) return PixelBox();
        return PixelBox{left, bottom, right - left, top - bottom};
    }
};

struct ScreenRect {
    // A rasterizer decides coverage at pixel centres after snapping vertices
    // to a sub-pixel grid (1/256 px on llvmpipe); this margin, with room for
    // the float error of our own projection, keeps every centre a triangle
    // could cover inside the rectangle.
    static constexpr float kCentreMargin = 0.05f;

    float x0 = 1.0f;
    float y0 = 1.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;

    ScreenRect() = default;  // empty
    ScreenRect(float left, float bottom, float right, float top) : x0(left), y0(bottom), x1(right), y1(top) {}

    bool empty() const { return !(x0 <= x1 && y0 <= y1); }  // NaN counts as empty

    ScreenRect intersected(const ScreenRect& o) const {
        if (empty() || o.empty()) return ScreenRect();
        ScreenRect r(std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1));
        return r.empty() ? ScreenRect() : r;
    }
    ScreenRect united(const ScreenRect& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        return ScreenRect(std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1));
    }

    // The pixels whose centres lie inside the rectangle widened by the
    // margin; width or height 0 when there are none.
    PixelBox pixels() const {
        if (empty()) return PixelBox();
        const float lo[2] = {x0 - kCentreMargin - 0.5f, y0 - kCentreMargin - 0.5f};
        const float hi[2] = {x1 + kCentreMargin - 0.5f, y1 + kCentreMargin - 0.5f};
        // Clamped before converting so that huge or infinite bounds stay in int.
        const float kLimit = 1.0e9f;
        int first[2];
        int last[2];
        for (int a = 0; a < 2; ++a) {
            first[a] = int(std::ceil(std::clamp(lo[a], -kLimit, kLimit)));
            last[a] = int(std::floor(std::clamp(hi[a], -kLimit, kLimit)));
        }
        if (last[0] < first[0] || last[1] < first[1]) return PixelBox();
        return PixelBox{first[0], first[1], last[0] - first[0] + 1, last[1] - first[1] + 1};
    }

    bool coversPixelCentre() const { return pixels().width > 0; }
    // The pixels whose centres lie inside the rectangle by twice the margin
    // or more: a triangle that can cover one is one that meets the rectangle.
    PixelBox innerPixels() const {
        const ScreenRect inner(x0 + 2.0f * kCentreMargin, y0 + 2.0f * kCentreMargin, x1 - 2.0f * kCentreMargin,
                               y1 - 2.0f * kCentreMargin);
        return inner.pixels();
    }
};
