// Plane: an oriented plane normal.p + offset = 0; the front (distance >= 0)
// is the inside when the plane bounds a frustum.
#pragma once

#include "geometry/Vector3.h"

class Plane {
public:
    Plane(const Vector3& normal, float offset);                   // kept exactly as given
    Plane(const Vector3& a, const Vector3& b, const Vector3& c);  // unit normal, a b c counter-clockwise from the front

    float distance(const Vector3& point) const;  // not divided by the normal's length
    const Vector3& normal() const { return normal_; }
    float offset() const { return offset_; }

private:
    Vector3 normal_;
    float offset_;
};
