// ConvexPolygon: a small convex polygon in world units, cut by planes one at
// a time. The culling uses it for the near plane's rectangle: the part of it
// that lies under a floor is where the near plane has cut that floor away.
#pragma once

#include "geometry/Vector3.h"

struct ConvexPolygon {
    // A quad cut by a few planes never needs more corners than this.
    static constexpr int kMaxCorners = 12;

    Vector3 corners[kMaxCorners];
    int count = 0;

    bool empty() const { return count < 3; }

    // The part where a x + b y + c z + d >= 0.
    ConvexPolygon keptWhere(double a, double b, double c, double d) const {
        ConvexPolygon out;
        for (int i = 0; i < count; ++i) {
            const Vector3& p = corners[i];
            const Vector3& q = corners[(i + 1) % count];
            const double dp = a * p.x + b * p.y + c * p.z + d;
            const double dq = a * q.x + b * q.y + c * q.z + d;
            if (dp >= 0.0 && out.count < kMaxCorners) out.corners[out.count++] = p;
            if ((dp >= 0.0) != (dq >= 0.0) && out.count < kMaxCorners) {
                const double t = dp / (dp - dq);
                out.corners[out.count++] =
                    Vector3(float(p.x + t * (q.x - p.x)), float(p.y + t * (q.y - p.y)), float(p.z + t * (q.z - p.z)));
            }
        }
        if (out.count < 3) out.count = 0;
        return out;
    }

    // The part inside the column x0 <= x <= x1, y0 <= y <= y1.
    ConvexPolygon keptInColumn(float x0, float y0, float x1, float y1) const {
        return keptWhere(1, 0, 0, -double(x0))
            .keptWhere(-1, 0, 0, double(x1))
            .keptWhere(0, 1, 0, -double(y0))
            .keptWhere(0, -1, 0, double(y1));
    }
};
