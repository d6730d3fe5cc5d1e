// File block drawing: texture and colour through the Scene's caches, then the
// shared mesh moved to the block's place and scaled to its size.
#include "world/FileBlock.h"

#include <GL/gl.h>

#include "render/Scene.h"

FileBlock::FileBlock(const Vector3& position, uint16_t colourIndex, uint32_t texture, float size, const char* name,
                     uint32_t displayList)
    : displayList_(displayList),
      size_(size),
      texture_(texture),
      colourIndex_(colourIndex),
      position_(position),
      name_(name) {}

void FileBlock::draw(Scene& scene) const {
    scene.bindTexture(texture_);
    scene.setColour(colourIndex_);
    glPushMatrix();
    glTranslatef(position_.x, position_.y, position_.z);
    glScalef(size_, size_, size_);
    glCallList(displayList_);
    glPopMatrix();
}
