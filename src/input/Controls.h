// Controls: turns this frame's keys, buttons and mouse motion into camera
// moves and turns and into flips of the display toggles, and keeps what
// that needs from frame to frame (the toggles' release latches, the mouse
// look's momentum, the move scale).
#pragma once

#include "input/DisplayFlags.h"
#include "input/InputState.h"

class Camera;

// The move keys' plain speed, world units per second; the root room is 2 wide.
constexpr float kPlainMoveSpeed = 0.5f;

class Controls {
public:
    // Moves and turns the camera by the held keys and mouse of `input`'s
    // snapshot, over frameSeconds, and flips the toggles of `flags` whose
    // keys were released. Mouse look turning on or off hides or shows the
    // cursor and sets `input`'s recentring.
    void apply(float frameSeconds, Camera& camera, DisplayFlags& flags, InputState& input);

    // Multiplies the speed of the move keys (and of the mouse buttons under
    // mouse look) from the next apply on; 1 is the plain speed. Turns are
    // not scaled.
    void setMoveScale(float scale) { moveScale_ = scale; }
    float moveScale() const { return moveScale_; }

    // Whether any key or button that moves or turns the camera is held in
    // the snapshot (the mouse buttons only under mouse look).
    static bool moveOrTurnHeld(const DisplayFlags& flags, const InputState& input);

    // Per toggle key (in the order Controls.cpp lists them): its key is held.
    static constexpr int kToggleKeyCount = 11;

private:
    void move(Camera& camera, int direction, float frameSeconds) const;
    void mouseLookStep(Camera& camera, float frameSeconds, const InputState& input);
    void releaseToggles(DisplayFlags& flags, InputState& input);

    bool toggleLatched_[kToggleKeyCount] = {};
    float yawMomentum_ = 0.0f;  // degrees x 5 still to come from the mouse
    float pitchMomentum_ = 0.0f;
    float moveScale_ = 1.0f;  // times the plain speed; exactly 1 leaves every move as it always was
};
