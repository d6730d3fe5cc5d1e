// Flight: eased interpolation of position and angles over a fixed time.
#include "camera/Flight.h"

namespace {

// Starts and ends at rest: no jolt when the flight begins or lands.
double ease(double s) { return s * s * (3.0 - 2.0 * s); }

// The turn from `from` to `to` degrees the short way, within -180..180.
double shortTurn(double from, double to) {
    double d = to - from;
    while (d > 180.0) d -= 360.0;
    while (d < -180.0) d += 360.0;
    return d;
}

}  // namespace

void Flight::start(const Vector3& fromPosition, const Vector3& fromAngles, const Vector3& toPosition,
                   const Vector3& toAngles, double seconds) {
    fromPosition_ = fromPosition;
    fromAngles_ = fromAngles;
    toPosition_ = toPosition;
    toAngles_ = toAngles;
    // Pitch is clamped, never wrapped, so it goes the direct way.
    turn_[0] = double(toAngles.x) - double(fromAngles.x);
    turn_[1] = shortTurn(fromAngles.y, toAngles.y);
    turn_[2] = shortTurn(fromAngles.z, toAngles.z);
    seconds_ = seconds > 0.0 ? seconds : 0.0;
    elapsed_ = 0.0;
    active_ = true;
}

void Flight::poseAt(double elapsed, Vector3& position, Vector3& angles) const {
    if (seconds_ <= 0.0 || elapsed >= seconds_) {
        position = toPosition_;
        angles = toAngles_;
        return;
    }
    const double e = ease(elapsed > 0.0 ? elapsed / seconds_ : 0.0);
    for (int a = 0; a < 3; ++a) {
        const double from = fromPosition_[a];
        position[a] = float(from + (double(toPosition_[a]) - from) * e);
        angles[a] = float(double(fromAngles_[a]) + turn_[a] * e);
    }
    // Yaw and roll stay in 0..360 as the camera keeps them.
    for (int a = 1; a < 3; ++a) {
        if (angles[a] < 0.0f) angles[a] += 360.0f;
        if (angles[a] >= 360.0f) angles[a] -= 360.0f;
    }
}

void Flight::advance(double dt, Vector3& position, Vector3& angles) {
    if (!active_) return;
    if (dt > 0.0) elapsed_ += dt;
    poseAt(elapsed_, position, angles);
    if (elapsed_ >= seconds_) active_ = false;
}
