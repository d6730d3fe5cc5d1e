// The Scene's GL side: the texture and colour caches, and the drawing of one
// frame. Every bind and colour change made while drawing comes through here,
// so the caches can skip calls that would not change the GL state.
#include <GL/gl.h>

#include "render/Scene.h"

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
