// FileBlock: one file of a folder, drawn in its room as a placed, uniformly
// scaled copy of the shared block mesh with the block texture and colour.
#pragma once

#include <cstdint>

#include "geometry/Vector3.h"

class Scene;

class FileBlock {
public:
    // name: the file's name as the room's listing holds it; the block refers
    // to it rather than keeping a copy, so it must outlive the block (the
    // room keeps both). Null means no name.
    FileBlock(const Vector3& position, uint16_t colourIndex, uint32_t texture, float size, const char* name,
              uint32_t displayList);

    // The caller has set up the room's local frame (box = cube -1..+1).
    void draw(Scene& scene) const;

    uint32_t displayList() const { return displayList_; }
    float size() const { return size_; }
    uint32_t texture() const { return texture_; }
    uint16_t colourIndex() const { return colourIndex_; }
    const Vector3& position() const { return position_; }
    const char* name() const { return name_; }

private:
    uint32_t displayList_;  // GL display list of the mesh
    float size_;            // uniform scale, room-local units
    uint32_t texture_;      // GL texture name
    uint16_t colourIndex_;  // into the Scene's colour table
    Vector3 position_;      // centre, room-local frame
    const char* name_;      // not owned: the room's listing holds the bytes
};
