// The overlay: an orthographic 800 x 600 area over the 640 x 480 view, so
// positions scale by 0.8 while the bitmap glyphs keep their pixel size.
#include "app/Overlay.h"

#include <GL/gl.h>

#include "app/AppObjects.h"
#include "app/Crosshair.h"
#include "app/Tunables.h"
#include "input/Controls.h"
#include "input/DisplayFlags.h"
#include "render/GlState.h"
#include "world/Room.h"

namespace {

void drawCameraInfo(AppObjects& objects) {
    const BitmapFont& font = *objects.font;
    font.printFormatted(kOverlayLeft, kCameraInfoTop, 0.0f, "Camera transformation:");
    // Row r of the column-major matrix; the first row stands on the heading's line.
    const float* m = objects.camera->data();
    for (int r = 0; r < 4; ++r) {
        font.printFormatted(kCameraMatrixLeft, kCameraInfoTop - kOverlayLineStep * float(r), 0.0f, "%f %f %f %f",
                            double(m[r]), double(m[4 + r]), double(m[8 + r]), double(m[12 + r]));
    }
    const Room* room = objects.scene->roomAt(Vector3(objects.camera->eyePosition()));
    if (room && room->path()) font.print(kOverlayLeft, kFolderLine, 0.0f, room->path());
}

}  // namespace

void drawOverlay(AppObjects& objects, unsigned frameMs) {
    glState().apply(GlState::kOverlay2D);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, kOverlayWidth, 0, kOverlayHeight, -1, 0);

    objects.scene->setColour(kTextColour);
    if (displayFlags.showCameraInfo) drawCameraInfo(objects);
    if (displayFlags.showFps) {
        // A 0 ms frame gives an infinite rate, printed as the C library prints it.
        objects.font->printFormatted(kOverlayLeft, kFpsLine, 0.0f, "FPS: %0.1f", 1000.0 / double(frameMs));
    }
    if (objects.reach.roomSpeedOn()) {
        // The move keys' speed this frame: half a unit a second times the scale.
        objects.font->printFormatted(kOverlayLeft, kSpeedLine, 0.0f, "Speed follows the room: %g units/s",
                                     0.5 * double(moveScale()));
    }
    if (objects.reach.crosshairOn()) drawCrosshair();

    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glState().apply(GlState::kWorld3D);
}
