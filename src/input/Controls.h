// Controls: turns this frame's keys, buttons and mouse motion into camera
// moves and turns and into flips of the display toggles.
#pragma once

class Camera;
class Scene;

// Always returns true (keep running). The scene is passed but not used.
bool applyControls(float frameSeconds, Camera& camera, Scene& scene);

// Puts the controls' own state (the release latch, the mouse-look momentum)
// back to its start value, zero.
void resetControls();
