// Panel: one face of a room's box (a wall or the floor), the shared square
// mesh moved onto its face of the room's local cube by its own matrix.
#pragma once

#include <cstdint>

#include "geometry/Matrix.h"

class Scene;

class Panel {
public:
    Panel(uint32_t displayList, uint32_t texture, uint16_t colourIndex, const Matrix& placement);

    // The caller has set up the room's local frame.
    void draw(Scene& scene) const;

    uint32_t displayList() const { return displayList_; }
    uint32_t texture() const { return texture_; }
    uint16_t colourIndex() const { return colourIndex_; }
    const Matrix& placement() const { return placement_; }

private:
    uint32_t texture_;      // GL texture name
    uint16_t colourIndex_;  // into the Scene's colour table
    uint32_t displayList_;  // the Scene's square, -1..+1 in x and y at z = 0
    Matrix placement_;      // own copy; square -> face, column-major
};
