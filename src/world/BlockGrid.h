// BlockGrid: where a room's file blocks stand in its local frame (the
// box is the cube -1..+1). Blocks fill layers of a g x g grid (g at most 3),
// the lowest layer first, row by row along x; the top layer sits at the
// box's mid-height. A block's place follows from its index and the room's
// file count alone, so rooms keep no per-block record.
#pragma once

#include <cstddef>

#include "geometry/Vector3.h"

// Every block's uniform scale, room-local units.
constexpr float kBlockSize = 0.2f * 0.8f;

// The grid one room's blocks fill, from its file count.
struct BlockGrid {
    explicit BlockGrid(size_t fileCount);
    // Centre of block `index` (0 is the first file listed), room-local units.
    Vector3 position(size_t index) const;

    size_t layers;  // layers of blocks; nine files already need a second
    size_t side;    // g: blocks along x and along y in a layer
};
