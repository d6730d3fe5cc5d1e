// Picking: ray against room boxes, their blocks and the openings in their
// floors. Everything is worked in double, so a ray still tells the walls of
// a small deep room apart where the rooms' own float corners are exact.
#include "world/Picking.h"

#include <cmath>
#include <limits>
#include <utility>

#include "world/Room.h"

namespace {

const double kInfinity = std::numeric_limits<double>::infinity();

// The six faces of a box, in the order the slab test names them.
enum Face {
    FaceMinX = 0,
    FaceMaxX,
    FaceMinY,
    FaceMaxY,
    FaceFloor,
    FaceTop,
    FaceNone
};

struct Ray {
    double o[3];  // origin, world units
    double d[3];  // direction
};

// Where the ray's line is inside the box [lo, hi]: from tNear to tFar, entering
// through nearFace and leaving through farFace. False when it misses.
struct Span {
    double tNear = -kInfinity;
    double tFar = kInfinity;
    int nearFace = FaceNone;
    int farFace = FaceNone;
};

bool slabs(const Ray& ray, const double lo[3], const double hi[3], Span& span) {
    span = Span();
    for (int a = 0; a < 3; ++a) {
        if (ray.d[a] == 0.0) {
            if (ray.o[a] < lo[a] || ray.o[a] > hi[a]) return false;
            continue;
        }
        double t0 = (lo[a] - ray.o[a]) / ray.d[a];
        double t1 = (hi[a] - ray.o[a]) / ray.d[a];
        int f0 = 2 * a;
        int f1 = 2 * a + 1;
        if (t0 > t1) {
            std::swap(t0, t1);
            std::swap(f0, f1);
        }
        if (t0 > span.tNear) {
            span.tNear = t0;
            span.nearFace = f0;
        }
        if (t1 < span.tFar) {
            span.tFar = t1;
            span.farFace = f1;
        }
    }
    return span.tNear <= span.tFar;
}

void boxOf(const Vector3& lo, const Vector3& hi, double outLo[3], double outHi[3]) {
    for (int a = 0; a < 3; ++a) {
        outLo[a] = double(lo[a]);
        outHi[a] = double(hi[a]);
    }
}

// A block's box in world units, as the drawing places it: the mesh spans
// half the block's size across x and z and its whole size either way along
// y, in the room's local frame.
void blockBox(const Room& room, const FileBlock& block, double lo[3], double hi[3]) {
    room.localFrame().reachBoxExact(block.position(), block.reach(), lo, hi);
}

int wallPanel(int face) {
    switch (face) {
    case FaceMinX: return Room::WallMinX;
    case FaceMaxX: return Room::WallMaxX;
    case FaceMinY: return Room::WallMinY;
    case FaceMaxY: return Room::WallMaxY;
    default: return Room::Floor;
    }
}

PickResult surfaceHit(const Room& room, int face, double t) {
    PickResult hit;
    hit.kind = face == FaceFloor ? PickKind::Floor : PickKind::Wall;
    hit.room = &room;
    hit.index = wallPanel(face);
    hit.distance = t;
    return hit;
}

// The opening whose rectangle holds (x, y), edges included; -1 for none.
int openingAt(const Room& room, double x, double y) {
    const auto& portals = room.portals();
    for (size_t i = 0; i < portals.size(); ++i) {
        const Vector3& n = portals[i].nearCorner();
        const Vector3& f = portals[i].farCorner();
        if (double(n.x) <= x && x <= double(f.x) && double(n.y) <= y && y <= double(f.y)) return int(i);
    }
    return -1;
}

// The ray from tStart on in `room`. fromAbove: the ray has just come down
// through an opening onto this room's top, so it is inside whatever the
// slab test says about its entry face at that rounding-thin edge.
PickResult pickInRoom(const Room& room, const Ray& ray, double tStart, bool fromAbove, int throughOpenings) {
    double lo[3];
    double hi[3];
    boxOf(room.minCorner(), room.maxCorner(), lo, hi);
    Span span;
    if (!slabs(ray, lo, hi, span) || span.tFar < tStart) return PickResult();
    double tIn = tStart;
    if (span.tNear > tStart) {
        // The origin is outside: only the open top lets the ray in.
        if (!fromAbove && span.nearFace != FaceTop) return surfaceHit(room, span.nearFace, span.tNear);
        tIn = span.tNear;
    }

    // The nearest block the ray meets inside the room; one holding the
    // origin is met at once.
    int nearestBlock = -1;
    double blockT = kInfinity;
    const auto& blocks = room.blocks();
    for (size_t i = 0; i < blocks.size(); ++i) {
        double blo[3];
        double bhi[3];
        blockBox(room, blocks[i], blo, bhi);
        Span b;
        if (!slabs(ray, blo, bhi, b) || b.tFar < tIn || b.tNear > span.tFar) continue;
        const double t = b.tNear > tIn ? b.tNear : tIn;
        if (t < blockT) {
            blockT = t;
            nearestBlock = int(i);
        }
    }
    if (nearestBlock >= 0) {
        PickResult hit;
        hit.kind = PickKind::Block;
        hit.room = &room;
        hit.index = nearestBlock;
        hit.distance = blockT;
        return hit;
    }

    if (span.farFace == FaceTop || span.farFace == FaceNone) return PickResult();
    if (span.farFace != FaceFloor) return surfaceHit(room, span.farFace, span.tFar);

    const double t = span.tFar;
    const int opening = openingAt(room, ray.o[0] + t * ray.d[0], ray.o[1] + t * ray.d[1]);
    if (opening < 0) return surfaceHit(room, FaceFloor, t);
    PickResult result;
    const Room* child = room.portals()[size_t(opening)].childRoom();
    if (throughOpenings > 0 && child) result = pickInRoom(*child, ray, t, true, throughOpenings - 1);
    if (throughOpenings <= 0 || !child) {
        result.kind = PickKind::Opening;
        result.room = &room;
        result.index = opening;
        result.distance = t;
    }
    // This opening comes before any the child went through.
    result.openingRoom = &room;
    result.openingIndex = opening;
    result.openingDistance = t;
    return result;
}

}  // namespace

PickResult pickRay(const Room& room, const Vector3& origin, const Vector3& direction, int throughOpenings) {
    Ray ray{};
    bool moves = false;
    for (int a = 0; a < 3; ++a) {
        ray.o[a] = double(origin[a]);
        ray.d[a] = double(direction[a]);
        if (!std::isfinite(ray.o[a]) || !std::isfinite(ray.d[a])) return PickResult();
        if (ray.d[a] != 0.0) moves = true;
    }
    if (!moves) return PickResult();
    return pickInRoom(room, ray, 0.0, false, throughOpenings);
}

Vector3 directionThroughPixel(const float* pose, double x, double y, int width, int height) {
    if (width <= 0 || height <= 0) return Vector3();
    // On the plane at distance 1 in front of the eye the view spans -1..1
    // both ways, whatever the window's shape.
    const double across = 2.0 * x / double(width) - 1.0;
    const double up = 1.0 - 2.0 * y / double(height);
    double d[3];
    double length = 0.0;
    for (int a = 0; a < 3; ++a) {
        d[a] = double(pose[a]) * across + double(pose[4 + a]) * up - double(pose[8 + a]);
        length += d[a] * d[a];
    }
    length = std::sqrt(length);
    return Vector3(float(d[0] / length), float(d[1] / length), float(d[2] / length));
}
