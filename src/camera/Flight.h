// Flight: a smooth move of the camera from one pose to another over a set
// time. The pose is a function of the time flown only, never of how that
// time was cut into frames, so a flight lands on the same pose at any frame
// rate.
#pragma once

#include "geometry/Vector3.h"

class Flight {
public:
    static constexpr double kSeconds = 1.0;  // long enough to follow, short enough not to wait

    // From the pose (position, angles in degrees as Camera keeps them) to
    // another; the yaw and roll turn the shorter way round.
    void start(const Vector3& fromPosition, const Vector3& fromAngles, const Vector3& toPosition,
               const Vector3& toAngles, double seconds = kSeconds);
    void cancel() { active_ = false; }
    bool active() const { return active_; }

    // Moves the flight on by dt seconds and writes the pose it has reached;
    // the last step lands exactly on the target and ends the flight. Does
    // nothing when no flight is on.
    void advance(double dt, Vector3& position, Vector3& angles);

    // The pose after `elapsed` seconds of this flight (clamped to its ends).
    void poseAt(double elapsed, Vector3& position, Vector3& angles) const;

    // Whether advancing by dt seconds lands the flight.
    bool landsWithin(double dt) const { return active_ && elapsed_ + (dt > 0.0 ? dt : 0.0) >= seconds_; }
    // Puts the ends somewhere else (the scene's frame has moved), the time
    // flown and the turn unchanged.
    void moveEnds(const Vector3& fromPosition, const Vector3& toPosition) {
        fromPosition_ = fromPosition;
        toPosition_ = toPosition;
    }
    const Vector3& startPosition() const { return fromPosition_; }
    const Vector3& targetPosition() const { return toPosition_; }

private:
    Vector3 fromPosition_;  // world units
    Vector3 fromAngles_;    // degrees
    Vector3 toPosition_;
    Vector3 toAngles_;
    double turn_[3] = {0, 0, 0};  // degrees to turn about each angle, the short way for yaw and roll
    double seconds_ = kSeconds;
    double elapsed_ = 0.0;
    bool active_ = false;
};
