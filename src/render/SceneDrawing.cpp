// The Scene's GL side: the texture and colour caches, and the drawing of one
// frame. Every bind and colour change made while drawing comes through here,
// so the caches can skip calls that would not change the GL state.
#include <GL/gl.h>

#include "render/Scene.h"

#include "camera/Camera.h"
#include "geometry/Matrix.h"
#include "world/Room.h"

void Scene::bindTexture(uint32_t texture) {
    if (texture == boundTexture_) return;
    glBindTexture(GL_TEXTURE_2D, texture);
    boundTexture_ = texture;
}

void Scene::setColour(uint16_t index) {
    if (index >= colourCount_ || index == currentColour_) return;
    glColor3fv(&colours_[size_t(index) * 3]);
    currentColour_ = index;
}

// A binning rasterizer such as llvmpipe keeps every draw of a frame queued
// until a flush. The first frame of a big tree sends hundreds of thousands of
// blocks: handing them over every few hundred surfaces lets the rasterizer
// threads work while this thread lists and lays out the next rooms, and
// bounds the memory the queued frame holds. Nothing on screen changes.
void Scene::surfacesQueued(size_t count) {
    queuedSurfaces_ += count;
    if (queuedSurfaces_ < kFlushSurfaces) return;
    glFlush();
    queuedSurfaces_ = 0;
}

// Draws the room that holds the eye (or the start room, or the newest room),
// scaled so that it is always 20 units wide in eye space: the scale acts
// about the eye, so it moves nothing on screen and only sets the depths the
// projection and the fog see.
void Scene::drawFrame(const Camera& camera, DirectoryReader& reader) {
    Room* room = roomAt(Vector3(camera.eyePosition()));
    if (!room) room = startRoom_;
    if (!room) room = firstRoom_;
    if (!room) return;

    glPushMatrix();
    const float scale = 20.0f / room->extent(0);
    glScalef(scale, scale, scale);
    Matrix view(camera.data());
    view.invertRigid();  // camera pose -> world-to-eye
    glMultMatrixf(view.data());
    // The eye-space frustum goes down unchanged: portal corners are tested
    // against its planes as they stand.
    room->draw(camera.frustum(), *this, reader);
    glPopMatrix();
}
