// Camera: the viewer's eye. Moves are requested as a velocity along the
// camera's own axes, taken from the pose as it stood at the request; turns
// only change the stored angles, and the pose catches up at the next update.
#include "camera/Camera.h"

#include <algorithm>
#include <cmath>

namespace {

const Vector3 kZero(0.0f, 0.0f, 0.0f);

// Which pose column each movement direction follows, and with which sign.
struct Direction {
    int column;
    float sign;
};
const Direction kDirections[6] = {
    {0, -1.0f},  // 0 left
    {0, 1.0f},   // 1 right
    {1, 1.0f},   // 2 up
    {1, -1.0f},  // 3 down
    {2, -1.0f},  // 4 forwards (the camera looks along its -Z)
    {2, 1.0f},   // 5 backwards
};

// One wrap only: a caller turning by more than a full circle in one call
// keeps an angle outside [0, 360), as the pose does not care.
float wrapOnce(float degrees) {
    if (degrees >= 360.0f) return degrees - 360.0f;
    if (degrees < 0.0f) return degrees + 360.0f;
    return degrees;
}

}  // namespace

Camera::Camera(const Vector3* position, const Vector3* angles)
    : pose_(),
      velocity_(kZero),
      position_(position ? *position : kZero),
      angles_(angles ? *angles : kZero),
      frustum_(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 100.0f) {
    rebuild();
}

// pose = T(position) x Rz(roll) x Ry(yaw) x Rx(pitch): a camera-space point is
// pitched first, then yawed, then rolled, then moved to the eye.
void Camera::rebuild() {
    pose_ = Matrix(position_.x, position_.y, position_.z);
    pose_.rotate(angles_.z, 2);
    pose_.rotate(angles_.y, 1);
    pose_.rotate(angles_.x, 0);
}

void Camera::addVelocity(int direction, float factor1, float factor2) {
    if (direction < 0 || direction > 5) return;
    const Direction& d = kDirections[direction];
    const float* axis = pose_.axis(d.column);
    const float k = factor1 * factor2;
    for (int i = 0; i < 3; ++i) velocity_[i] = velocity_[i] + d.sign * axis[i] * k;
}

// The pose is rebuilt before the move, so it shows the position from before
// this call; the caller's next update makes the move visible.
void Camera::update(float dt) {
    rebuild();
    for (int i = 0; i < 3; ++i) position_[i] = position_[i] + dt * velocity_[i];
}

void Camera::stop() { velocity_ = kZero; }

void Camera::setPose(const Vector3& position, const Vector3& angles) {
    position_ = position;
    angles_ = angles;
    rebuild();
}

// The pose is moved as it stands, not rebuilt: it may still show the
// position from before the last update, and must go on doing so.
void Camera::shift(const double shift[3]) {
    float* pose = pose_.data();
    for (int i = 0; i < 3; ++i) {
        position_[i] = float(double(position_[i]) + shift[i]);
        pose[12 + i] = float(double(pose[12 + i]) + shift[i]);
    }
}

void Camera::turn(float degrees, int axis) {
    switch (axis) {
    case 0: {
        // Pitch is clamped rather than wrapped, so the view never flips over.
        const float pitch = angles_.x + degrees;
        if (pitch > 90.0f)
            angles_.x = 90.0f;
        else if (pitch < -90.0f)
            angles_.x = -90.0f;
        else
            angles_.x = pitch;
        break;
    }
    case 1: angles_.y = wrapOnce(angles_.y + degrees); break;
    case 2: angles_.z = wrapOnce(angles_.z + degrees); break;
    default: break;  // unknown axes turn nothing
    }
}

Vector3 anglesFacing(const Vector3& direction) {
    const double length = std::sqrt(double(direction.x) * direction.x + double(direction.y) * direction.y +
                                    double(direction.z) * direction.z);
    if (!(length > 0.0)) return kZero;
    const double kDegrees = 180.0 / 3.14159265358979323846;
    const double down = std::max(-1.0, std::min(1.0, -double(direction.z) / length));
    const double pitch = std::acos(down) * kDegrees;
    const double roll = std::atan2(-double(direction.x), double(direction.y)) * kDegrees;
    return Vector3(float(pitch), 0.0f, float(roll < 0.0 ? roll + 360.0 : roll));
}
