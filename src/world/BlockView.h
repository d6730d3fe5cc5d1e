// BlockView: where the eye stands to see one file's block in its room: inside
// the room, far enough off that the block fills about a given share of the
// view's height (the view spans -1..1 at distance 1), looking at it along
// a ray that meets this block before anything else (as Picking sees it, so
// the crosshair and the info line name it). Places round the block are
// tried in a fixed order, the preferred share first, then slanted views
// from the room's middle side before steep or level ones, and the first
// clear one is taken. Blocks stacked in a tall room overlap, so points on
// the block above and below its middle are aimed at too.
#pragma once

#include <cstddef>

#include "geometry/Vector3.h"

class Room;

struct BlockView {
    Vector3 eye;         // world units, inside the room
    Vector3 direction;   // unit, from the eye through the middle of the view
    bool clear = false;  // the ray meets this block first; false: the best place in the room, not clear

    // The block's share of the view's height aimed at first.
    static constexpr float kPreferredShare = 0.3f;

    // nearest: how close the eye may come to the block (the near plane, in
    // world units, where the view starts). A file index outside the room's
    // files gives the view straight down from under the room's top.
    static BlockView of(const Room& room, size_t file, float nearest);
};
