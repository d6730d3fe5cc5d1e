// LocalFrame: the mapping of a room's local cube (-1..+1 on each axis, where
// its panels and blocks are laid out) onto the room's box in world units:
// world = centre + local x half, per axis. Drawing loads the same mapping
// into GL (translate by centre, scale by half); picking, culling and labels
// use it on the CPU, so all of them agree float for float. Picking works the
// same mapping in double (reachBoxExact), so a ray still tells the walls of
// a room a millionth of a unit wide apart.
#pragma once

#include "geometry/Vector3.h"

struct LocalFrame {
    LocalFrame(const Vector3& boxCentre, float width, float depth, float height)
        : centre(boxCentre), half(width * 0.5f, depth * 0.5f, height * 0.5f) {}

    Vector3 centre;  // the box's centre, world units
    Vector3 half;    // half the box's extent on each axis, world units

    Vector3 toWorld(const Vector3& local) const {
        return Vector3(centre.x + local.x * half.x, centre.y + local.y * half.y, centre.z + local.z * half.z);
    }
    // The box (world units) a block of the given size at local position p
    // can cover: the block mesh spans half its size across x and z and its
    // full size either way along y.
    void blockBox(const Vector3& p, float size, Vector3& lo, Vector3& hi) const {
        lo = Vector3(centre.x + (p.x - 0.5f * size) * half.x, centre.y + (p.y - size) * half.y,
                     centre.z + (p.z - 0.5f * size) * half.z);
        hi = Vector3(centre.x + (p.x + 0.5f * size) * half.x, centre.y + (p.y + size) * half.y,
                     centre.z + (p.z + 0.5f * size) * half.z);
    }
    // The box (world units) of a block at local position p reaching `reach`
    // (local units) from it along each axis.
    void reachBox(const Vector3& p, const Vector3& reach, Vector3& lo, Vector3& hi) const {
        lo = Vector3(centre.x + (p.x - reach.x) * half.x, centre.y + (p.y - reach.y) * half.y,
                     centre.z + (p.z - reach.z) * half.z);
        hi = Vector3(centre.x + (p.x + reach.x) * half.x, centre.y + (p.y + reach.y) * half.y,
                     centre.z + (p.z + reach.z) * half.z);
    }
    // reachBox worked in double: the same corners before rounding to float.
    void reachBoxExact(const Vector3& p, const Vector3& reach, double lo[3], double hi[3]) const {
        for (int a = 0; a < 3; ++a) {
            lo[a] = double(centre[a]) + (double(p[a]) - double(reach[a])) * double(half[a]);
            hi[a] = double(centre[a]) + (double(p[a]) + double(reach[a])) * double(half[a]);
        }
    }
};
