// ViewVolume: what the GL pipeline does to a world-space point, held in
// double precision so visibility can be decided on the CPU exactly as the
// rasterizer will see it: the combined projection x modelview matrix (world
// units -> clip space) and the viewport (window pixels). Built from the
// matrices GL really holds, so the scale that follows the current room, the
// near plane at 1 and the far plane at 1000 are all taken into account.
#pragma once

#include <vector>

#include "geometry/ConvexPolygon.h"
#include "geometry/ScreenRect.h"
#include "geometry/Vector3.h"
#include "geometry/WindowPoint.h"

class ViewVolume {
public:
    // modelview and projection: sixteen floats each, column-major as GL
    // returns them; viewport: x, y, width, height in pixels.
    ViewVolume(const float* modelview, const float* projection, const int* viewport);

    ScreenRect viewportRect() const;

    // Window pixel position and window depth (0 near .. 1 far) of a point;
    // false when it lies outside the near and far planes.
    bool projectPoint(const Vector3& p, double& x, double& y, double& depth) const;

    // Screen bounds of a convex polygon (world units) after clipping it to
    // the near plane; empty when nothing of it lies between the near and
    // far planes.
    ScreenRect projectPolygon(const Vector3* corners, int count) const;

    // Clip-space coordinates of a point (world units): linear in the point,
    // so those of an affine combination of points are the same combination.
    void clipOf(double x, double y, double z, double out[4]) const;
    // Window position (pixels) of a point given in clip space; false when it
    // does not lie in front of the near plane, where a projection means nothing.
    bool clipToWindow(const double clip[4], double& windowX, double& windowY) const;
    // A flat convex polygon given by its corners in clip space, clipped to
    // the near plane as GL clips it, in window coordinates: writes up to
    // count + 1 corners to `out` and returns how many (0: none in front).
    int windowPolygon(const double (*clip)[4], int count, WindowPoint* out) const;

    // Screen bounds of an axis-aligned box; the whole viewport when the box
    // crosses the near plane (a cheap, conservative answer for small things).
    ScreenRect projectBox(const Vector3& lo, const Vector3& hi) const;
    // The smallest window depth (0 near .. 1 far) of any point of the box;
    // 0 when the box reaches the near plane. Depth grows with the distance
    // along the view axis, which is linear, so a corner holds the minimum.
    double nearestDepth(const Vector3& lo, const Vector3& hi) const;

    // False only when no point of the box lies inside the part of the view
    // volume that projects into `rect`. lo.z may be -infinity: the column
    // under an opening holds its whole subtree.
    bool boxMayShow(const Vector3& lo, const Vector3& hi, const ScreenRect& rect) const;

    // The near plane's rectangle in world units: where the view starts.
    // What lies between it and the eye is never drawn.
    const ConvexPolygon& nearRectangle() const { return near_; }
    // Screen bounds of a piece of the near rectangle.
    ScreenRect projectNearPiece(const ConvexPolygon& piece) const;

    // The pixels a hair-thin slit along the segment a-b could open: those
    // whose centres lie within the slit's width (world units, measured
    // across the segment) of its projection, and inside `clip`. Appended to
    // `out` as rectangles, runs along a row or column merged into one.
    // runsOnly: nothing is added for a slit too slanted and thin for two of
    // its pixels to line up in a row or column (all its rectangles would be
    // single pixels).
    void slitPixels(const Vector3& a, const Vector3& b, float width, const ScreenRect& clip,
                    std::vector<ScreenRect>& out, bool runsOnly = false) const;

private:
    void toClip(const Vector3& p, double out[4]) const;
    void toWindow(const double clip[4], double& x, double& y) const;

    double clip_[4][4];   // rows of projection x modelview
    ConvexPolygon near_;  // the near rectangle, world units
    double viewport_[4];  // x, y, width, height in pixels
};
