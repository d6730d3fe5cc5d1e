// WindowView: the viewport and projection that follow the window's size.
// The picture was made for a 640 x 480 window with a square frustum, so it
// is stretched by 4:3; other sizes keep that look (the same height of the
// world on screen, more or less of it to the sides) rather than stretching
// the picture further, and 640 x 480 keeps exactly the first projection.
//
// A WindowView is a value: the frame's culling works from its matrices and
// loads the very same floats into GL, so the two never disagree and nothing
// is read back from GL.
#pragma once

struct WindowView {
    // The view of a window of width x height pixels (above 0): the frustum
    // from the near to the far plane, stretched as above.
    static WindowView forWindow(int width, int height);
    // The identity projection over a viewport of that size (GL's start).
    static WindowView identity(int width, int height);

    // Loads the viewport and the projection into GL; leaves the modelview
    // matrix current.
    void load() const;

    float projection[16];  // column-major, as GL keeps it
    int viewport[4];       // x, y, width, height
};

// The frustum's half width at the near plane (its half height stays 1):
// 1 at 640 x 480 and at every 4:3 size. width, height in pixels, above 0.
double viewHalfWidth(int width, int height);

// Sets GL's viewport to the whole window and the projection to the frustum
// for that size (near 1, far 1000); leaves the modelview matrix current.
// Returns the view it loaded.
WindowView fitViewToWindow(int width, int height);
