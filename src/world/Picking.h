// Picking: what a ray from the eye meets among the built rooms: a file
// block, a wall, the floor or an opening in it, or nothing. It works on the
// rooms' boxes as the drawing places them, in world units, without GL, so
// the crosshair, a mouse click and the flights all see what is drawn.
#pragma once

#include "geometry/Vector3.h"

class Room;

enum class PickKind {
    Nothing,
    Opening,
    Block,
    Wall,
    Floor
};

struct PickResult {
    PickKind kind = PickKind::Nothing;
    const Room* room = nullptr;  // the room whose opening, block, wall or floor was met
    int index = -1;              // portal or block in storage order; wall as Room::PanelIndex
    double distance = 0.0;       // along the ray, in lengths of its direction vector
    // The first opening the ray passed through on the way (the opening
    // itself when kind is Opening); null when it went through none.
    const Room* openingRoom = nullptr;
    int openingIndex = -1;  // into openingRoom's portals, storage order
    double openingDistance = 0.0;
};

// Follows the ray origin + t x direction (t >= 0) from `room`, the room
// holding the origin, or, when the origin lies outside it, the room the ray
// may enter (through its open top; a wall or the floor seen from outside is
// a hit). An opening stops the ray unless `throughOpenings` is above zero:
// then the ray goes on into the room behind it when that room is built,
// through at most that many openings. Leaving through the open top meets
// nothing. A zero direction meets nothing.
PickResult pickRay(const Room& room, const Vector3& origin, const Vector3& direction, int throughOpenings = 0);

// The world direction through the pixel (x, y), counted from the window's
// top-left corner (fractions allowed; x + 0.5 is a pixel's centre), of a
// width x height view drawn with the camera pose `pose` (sixteen floats,
// column-major, columns 0, 1, 2 the right, up and backward axes) and the
// viewer's square frustum (-1..1 at distance 1, stretched to the window).
Vector3 directionThroughPixel(const float* pose, double x, double y, int width, int height);
