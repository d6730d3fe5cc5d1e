// WindowView: the viewport and frustum for a window size.
#include "gl/WindowView.h"

#include <GL/gl.h>

#include "gl/ViewConstants.h"

double viewHalfWidth(int width, int height) {
    // Written as one division of whole products so that every 4:3 size
    // gives exactly 1, as the first projection had (the window size the
    // picture was made for).
    return (double(width) * kWindowHeight) / (double(height) * kWindowWidth);
}

void fitViewToWindow(int width, int height) {
    if (width <= 0 || height <= 0) return;
    const double halfWidth = viewHalfWidth(width, height);
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glFrustum(-halfWidth, halfWidth, -1, 1, kNearPlane, kFarPlane);
    glMatrixMode(GL_MODELVIEW);
}
