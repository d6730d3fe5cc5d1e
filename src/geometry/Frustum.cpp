// The eye-space frustum and its conservative four-corner quad test.
#include "geometry/Frustum.h"

namespace {

std::array<Plane, 6> buildPlanes(float l, float r, float b, float t, float n, float f) {
    const Vector3 eye(0, 0, 0);
    return {Plane(Vector3(0, 0, -1), -n),
            Plane(Vector3(0, 0, 1), f),
            Plane(eye, Vector3(l, b, -n), Vector3(l, t, -n)),
            Plane(eye, Vector3(r, t, -n), Vector3(r, b, -n)),
            Plane(eye, Vector3(r, b, -n), Vector3(l, b, -n)),
            Plane(eye, Vector3(l, t, -n), Vector3(r, t, -n))};
}

// A NaN distance must count as behind, so "in front" is the comparison
// d >= 0, which NaN fails; !(d < 0) would let NaN through.
bool inFront(const Plane& plane, const Vector3& p) { return plane.distance(p) >= 0.0f; }

}  // namespace

Frustum::Frustum(float left, float right, float bottom, float top, float nearDist, float farDist)
    : planes_(buildPlanes(left, right, bottom, top, nearDist, farDist)) {}

bool Frustum::quadVisible(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) const {
    for (const Plane& plane : planes_) {
        if (inFront(plane, a) || inFront(plane, b) || inFront(plane, c) || inFront(plane, d)) continue;
        return false;
    }
    return true;
}
