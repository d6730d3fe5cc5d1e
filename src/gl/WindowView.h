// WindowView: the viewport and projection that follow the window's size.
// The picture was made for a 640 x 480 window with a square frustum, so it
// is stretched by 4:3; other sizes keep that look (the same height of the
// world on screen, more or less of it to the sides) rather than stretching
// the picture further, and 640 x 480 keeps exactly the first projection.
#pragma once

// The frustum's half width at the near plane (its half height stays 1):
// 1 at 640 x 480 and at every 4:3 size. width, height in pixels, above 0.
double viewHalfWidth(int width, int height);

// Sets GL's viewport to the whole window and the projection to the frustum
// for that size (near 1, far 1000); leaves the modelview matrix current.
void fitViewToWindow(int width, int height);
