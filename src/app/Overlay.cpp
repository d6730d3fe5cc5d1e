// The overlay: an orthographic 800 x 600 area over the 640 x 480 view, so
// positions scale by 0.8 while the bitmap glyphs keep their pixel size.
#include "app/Overlay.h"

#include <GL/gl.h>

#include "app/AppObjects.h"
#include "input/DisplayFlags.h"
#include "world/Room.h"

namespace {

void drawCameraInfo(AppObjects& objects) {
    const BitmapFont& font = *objects.font;
    font.printFormatted(10.0f, 480.0f, 0.0f, "Camera transformation:");
    // Row r of the column-major matrix; the first row stands on the heading's line.
    const float* m = objects.camera->data();
    for (int r = 0; r < 4; ++r) {
        font.printFormatted(170.0f, 480.0f - 20.0f * float(r), 0.0f, "%f %f %f %f",
                            double(m[r]), double(m[4 + r]), double(m[8 + r]), double(m[12 + r]));
    }
    const Room* room = objects.scene->roomAt(Vector3(objects.camera->eyePosition()));
    if (room) font.print(10.0f, 580.0f, 0.0f, room->path().c_str());
}

}  // namespace

void drawOverlay(AppObjects& objects, unsigned frameMs) {
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_FOG);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 800, 0, 600, -1, 0);

    objects.scene->setColour(2);
    if (displayFlags.showCameraInfo) drawCameraInfo(objects);
    if (displayFlags.showFps) {
        // A 0 ms frame gives an infinite rate, printed as the C library prints it.
        objects.font->printFormatted(10.0f, 30.0f, 0.0f, "FPS: %0.1f", 1000.0 / double(frameMs));
    }

    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glEnable(GL_FOG);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
}
