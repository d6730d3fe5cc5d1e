// Camera: the viewer's eye. Its pose is a rigid Matrix rebuilt from a
// position and three angles (degrees) as T x Rz(roll) x Ry(yaw) x Rx(pitch);
// columns 0, 1, 2 are the camera's right, up and backward axes in world units.
#pragma once

#include "geometry/Frustum.h"
#include "geometry/Matrix.h"
#include "geometry/Vector3.h"

class Camera {
public:
    // Null means the zero vector for either argument.
    Camera(const Vector3* position = nullptr, const Vector3* angles = nullptr);

    // Direction 0 -X, 1 +X, 2 +Y, 3 -Y, 4 -Z (forward), 5 +Z; others ignored.
    void addVelocity(int direction, float factor1, float factor2);
    void update(float dt);  // rebuild the pose first, then move by dt x velocity
    void stop();
    void turn(float degrees, int axis);  // 0 pitch (clamped to +-90), 1 yaw, 2 roll (one wrap)
    // Puts the eye at once at this position and these angles (degrees) and
    // rebuilds the pose; the velocity is left as it is.
    void setPose(const Vector3& position, const Vector3& angles);

    // Moves the position and the pose's eye by shift (world units), the
    // angles and the velocity unchanged: the scene's frame has moved.
    void shift(const double shift[3]);

    const float* eyePosition() const { return pose_.data() + 12; }  // as of the last rebuild
    const float* data() const { return pose_.data(); }
    const Frustum& frustum() const { return frustum_; }

    const Vector3& position() const { return position_; }
    const Vector3& angles() const { return angles_; }  // x pitch, y yaw, z roll
    const Vector3& velocity() const { return velocity_; }

private:
    void rebuild();

    Matrix pose_;
    Vector3 velocity_;  // world units per unit of update's argument
    Vector3 position_;  // world units
    Vector3 angles_;    // degrees
    Frustum frustum_;   // eye space: -1, 1, -1, 1, 1, 100
};

// The angles (degrees: pitch, yaw, roll) of a pose that looks along
// `direction` (any length, not zero) with the yaw left at zero: the pitch
// tilts the view from straight down (0) to level (90), the roll turns it
// about the vertical. Meant for views level or downward.
Vector3 anglesFacing(const Vector3& direction);
