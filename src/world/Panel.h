// Panel: one face of a room's box (a wall or the floor): the shared square
// (-1..+1 in x and y at z = 0) moved onto its face of the room's local cube
// by its own matrix. What it looks like is the painter's (render/).
#pragma once

#include "geometry/Matrix.h"

class Panel {
public:
    explicit Panel(const Matrix& placement) : placement_(placement) {}

    const Matrix& placement() const { return placement_; }

private:
    Matrix placement_;  // own copy; square -> face, column-major
};
