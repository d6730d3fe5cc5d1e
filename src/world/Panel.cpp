// Panel drawing: colour before texture, both through the Scene's caches.
#include "world/Panel.h"

#include <GL/gl.h>

#include "render/Scene.h"

Panel::Panel(uint32_t displayList, uint32_t texture, uint16_t colourIndex, const Matrix& placement)
    : texture_(texture), colourIndex_(colourIndex), displayList_(displayList), placement_(placement) {}

void Panel::draw(Scene& scene) const {
    glPushMatrix();
    glMultMatrixf(placement_.data());
    scene.setColour(colourIndex_);
    scene.bindTexture(texture_);
    glCallList(displayList_);
    glPopMatrix();
}
