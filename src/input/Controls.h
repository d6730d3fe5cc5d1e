// Controls: turns this frame's keys, buttons and mouse motion into camera
// moves and turns and into flips of the display toggles.
#pragma once

class Camera;

// Moves and turns the camera by this frame's held keys and mouse, over
// frameSeconds, and flips the display toggles whose keys were released.
void applyControls(float frameSeconds, Camera& camera);

// The move keys' plain speed, world units per second; the root room is 2 wide.
constexpr float kPlainMoveSpeed = 0.5f;

// Multiplies the speed of the move keys (and of the mouse buttons under
// mouse look) from the next applyControls on; 1 is the plain speed. Turns
// are not scaled.
void setMoveScale(float scale);
float moveScale();

// Whether any key or button that moves or turns the camera is held in this
// frame's snapshot (the mouse buttons only under mouse look).
bool moveOrTurnHeld();

// Puts the controls' own state (the release latch, the mouse-look momentum)
// back to its start value, zero, and the move scale to 1.
void resetControls();
