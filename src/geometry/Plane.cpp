// Plane construction and the signed distance test.
#include "geometry/Plane.h"

#include <cmath>

Plane::Plane(const Vector3& normal, float offset) : normal_(normal), offset_(offset) {}

Plane::Plane(const Vector3& a, const Vector3& b, const Vector3& c) {
    const Vector3 u(c.x - b.x, c.y - b.y, c.z - b.z);
    const Vector3 v(a.x - b.x, a.y - b.y, a.z - b.z);
    const Vector3 n(u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x);
    // The length is taken in double precision (squares and sum included),
    // then stored as a float.
    const double x = n.x, y = n.y, z = n.z;
    const float length = static_cast<float>(std::sqrt(x * x + y * y + z * z));
    normal_ = Vector3(n.x / length, n.y / length, n.z / length);
    offset_ = -(normal_.x * b.x + normal_.y * b.y + normal_.z * b.z);
}

float Plane::distance(const Vector3& p) const { return normal_.x * p.x + normal_.y * p.y + normal_.z * p.z + offset_; }
