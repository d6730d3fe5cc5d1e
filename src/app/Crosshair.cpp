// Crosshair: two short lines crossing at the middle of the overlay area, the
// point the camera's forward axis goes through.
#include "app/Crosshair.h"

#include <GL/gl.h>

#include "app/Tunables.h"

namespace {

const float kCentreX = kOverlayWidth / 2.0f;  // overlay units
const float kCentreY = kOverlayHeight / 2.0f;
const float kArm = kCrosshairArm;

}  // namespace

void drawCrosshair() {
    glBegin(GL_LINES);
    glVertex3f(kCentreX - kArm, kCentreY, 0.0f);
    glVertex3f(kCentreX + kArm, kCentreY, 0.0f);
    glVertex3f(kCentreX, kCentreY - kArm, 0.0f);
    glVertex3f(kCentreX, kCentreY + kArm, 0.0f);
    glEnd();
}
