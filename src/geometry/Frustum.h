// Frustum: six inward-facing planes in the order near, far, left, right,
// bottom, top, in the eye-space convention of glFrustum (eye at the origin,
// looking along -z).
#pragma once

#include <array>

#include "geometry/Plane.h"

class Frustum {
public:
    enum PlaneIndex {
        Near = 0,
        Far,
        Left,
        Right,
        Bottom,
        Top
    };

    Frustum(float left, float right, float bottom, float top, float nearDist, float farDist);

    // False only when all four points lie strictly behind one and the same plane.
    bool quadVisible(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) const;
    const Plane& plane(int index) const { return planes_[index]; }

private:
    std::array<Plane, 6> planes_;
};
