// WindowView: the frustum for a window size, made as GL's own frustum makes
// it, and loaded into GL as it stands.
#include "gl/WindowView.h"

#include <GL/gl.h>

#include "gl/ViewConstants.h"

double viewHalfWidth(int width, int height) {
    // Written as one division of whole products so that every 4:3 size
    // gives exactly 1, as the first projection had (the window size the
    // picture was made for).
    return (double(width) * kWindowHeight) / (double(height) * kWindowWidth);
}

WindowView WindowView::identity(int width, int height) {
    WindowView view{};
    for (int i = 0; i < 16; ++i) view.projection[i] = i % 5 == 0 ? 1.0f : 0.0f;
    view.viewport[2] = width;
    view.viewport[3] = height;
    return view;
}

// The bounds go to float first and the terms are worked out in float, as
// glFrustum's are, so the matrix is the one it would load, float for float
// (WindowViewTest compares the two).
WindowView WindowView::forWindow(int width, int height) {
    WindowView view = identity(width, height);
    const float halfWidth = float(viewHalfWidth(width, height));
    const float left = -halfWidth, right = halfWidth, bottom = -1.0f, top = 1.0f;
    const float nearZ = kNearPlane, farZ = kFarPlane;
    float* m = view.projection;
    m[0] = (2.0f * nearZ) / (right - left);
    m[5] = (2.0f * nearZ) / (top - bottom);
    m[8] = (right + left) / (right - left);
    m[9] = (top + bottom) / (top - bottom);
    m[10] = -(farZ + nearZ) / (farZ - nearZ);
    m[11] = -1.0f;
    m[14] = -(2.0f * farZ * nearZ) / (farZ - nearZ);
    m[15] = 0.0f;
    return view;
}

void WindowView::load() const {
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection);
    glMatrixMode(GL_MODELVIEW);
}

WindowView fitViewToWindow(int width, int height) {
    const WindowView view = WindowView::forWindow(width > 0 ? width : 1, height > 0 ? height : 1);
    if (width > 0 && height > 0) view.load();
    return view;
}
