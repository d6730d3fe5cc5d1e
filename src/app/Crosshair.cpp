// Crosshair: two short lines crossing at the middle of the overlay area, the
// point the camera's forward axis goes through.
#include "app/Crosshair.h"

#include <GL/gl.h>

namespace {

const float kCentreX = 400.0f;  // overlay units (800 x 600 over the window)
const float kCentreY = 300.0f;
const float kArm = 10.0f;       // 8 window pixels either way at 640 x 480

}  // namespace

void drawCrosshair() {
    glBegin(GL_LINES);
    glVertex3f(kCentreX - kArm, kCentreY, 0.0f);
    glVertex3f(kCentreX + kArm, kCentreY, 0.0f);
    glVertex3f(kCentreX, kCentreY - kArm, 0.0f);
    glVertex3f(kCentreX, kCentreY + kArm, 0.0f);
    glEnd();
}
