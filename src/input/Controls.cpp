// Controls: the per-frame mapping from the input snapshot to camera moves and
// turns and to the display toggles. Held keys act at fixed rates per second;
// the toggles flip on release so that holding a key flips it only once, and
// each tap within a frame flips it once more.
#include "input/Controls.h"

#include <cstdint>

#include "camera/Camera.h"
#include "input/DisplayFlags.h"
#include "input/InputDevices.h"

namespace {

const float kMoveSpeed = kPlainMoveSpeed;  // world units per second
const float kTurnSpeed = 180.0f;           // degrees per second
const float kMouseGain = 20.0f;            // momentum per pixel per second
const float kMomentumShare = 5.0f;         // a fifth of the momentum decays, a fifth is applied

struct MoveKey {
    unsigned char key;
    unsigned button;  // mouse button that stands in for the key under mouse look; 0 none
    int direction;    // camera direction number
};

// In this order: several held keys all act, each from the pose left by the one before.
const MoveKey kMoveKeys[] = {
    {KEY_A, 0, 0},      // left
    {KEY_D, 0, 1},      // right
    {KEY_S, 2, 5},      // back; right mouse button
    {KEY_W, 1, 4},      // forward; left mouse button
    {KEY_C, 0, 3},      // down
    {KEY_SPACE, 0, 2},  // up
};

struct TurnKey {
    unsigned char key;
    float sign;  // of the turn, times kTurnSpeed x seconds
    int axis;    // 0 pitch, 1 yaw
};

// A positive yaw turns the view left and a positive pitch tilts it up, so the
// arrows turn the view the opposite way to their arrow.
const TurnKey kTurnKeys[] = {
    {KEY_LEFT, -1.0f, 1},
    {KEY_RIGHT, 1.0f, 1},
    {KEY_DOWN, 1.0f, 0},
    {KEY_UP, -1.0f, 0},
};

struct ToggleKey {
    unsigned char key;
    bool DisplayFlags::*flag;
};

// Each key has its own latch (Controls::toggleLatched_); F1 and H flip
// the same flag, and flips of one flag give the same end in any order.
const ToggleKey kToggleKeys[] = {
    {KEY_M, &DisplayFlags::mouseLook},     {KEY_I, &DisplayFlags::showCameraInfo}, {KEY_F, &DisplayFlags::showFps},
    {KEY_B, &DisplayFlags::portalStencil}, {KEY_F1, &DisplayFlags::showHelp},      {KEY_H, &DisplayFlags::showHelp},
    {KEY_N, &DisplayFlags::showNames},     {KEY_Z, &DisplayFlags::sizeMode},       {KEY_L, &DisplayFlags::sizeLayout},
    {KEY_F11, &DisplayFlags::fullScreen},  {KEY_K, &DisplayFlags::diskUsage},
};
static_assert(Controls::kToggleKeyCount == int(sizeof kToggleKeys / sizeof kToggleKeys[0]), "one latch per toggle key");

bool keyDown(const InputState& input, unsigned char key) { return (input.keyState[key] & 0x80) != 0; }

// Mouse look hides the cursor and has the pump hold it at the window centre;
// leaving it shows the cursor and aims the recentring outside the window,
// which switches it off.
void mouseLookChanged(bool on, InputState& input) {
    if (on) {
        if (input.window) input.window->showCursor(false);
        setRecentre(input, 0, 0);
    } else {
        if (input.window) input.window->showCursor(true);
        setRecentre(input, -32768, -32768);
    }
}

}  // namespace

// A move is an immediate step: velocity for just this call, applied once.
void Controls::move(Camera& camera, int direction, float frameSeconds) const {
    camera.addVelocity(direction, kMoveSpeed * moveScale_, frameSeconds);
    camera.update(1.0f);
    camera.stop();
}

// The cursor's offset from the recentring point feeds a momentum that keeps
// four fifths of itself each frame, whatever the frame time; a fifth of what
// is left turns the camera, so one motion is spread over several frames.
void Controls::mouseLookStep(Camera& camera, float frameSeconds, const InputState& input) {
    const int16_t dx = mouseDeltaX(input);
    const int16_t dy = mouseDeltaY(input);
    float& yaw = yawMomentum_;
    float& pitch = pitchMomentum_;
    yaw = yaw - static_cast<float>(dx) * kMouseGain * frameSeconds;
    pitch = pitch - static_cast<float>(dy) * kMouseGain * frameSeconds;
    yaw = yaw - yaw / kMomentumShare;
    pitch = pitch - pitch / kMomentumShare;
    camera.turn(yaw / kMomentumShare, 1);
    camera.turn(pitch / kMomentumShare, 0);
}

// Every tap of a toggle key flips its flag once, on its release, however
// short the tap and however many fell in one frame.
void Controls::releaseToggles(DisplayFlags& flags, InputState& input) {
    for (int i = 0; i < kToggleKeyCount; ++i) {
        const ToggleKey& t = kToggleKeys[i];
        const int taps = keyTaps(input, t.key, toggleLatched_[i]);
        for (int tap = 0; tap < taps; ++tap) {
            bool& flag = flags.*t.flag;
            flag = !flag;
            if (t.flag == &DisplayFlags::mouseLook) mouseLookChanged(flag, input);
        }
    }
}

void Controls::apply(float frameSeconds, Camera& camera, DisplayFlags& flags, InputState& input) {
    const bool mouseLook = flags.mouseLook;
    // Keys typed into the search prompt (or answering the trash question)
    // neither move nor toggle anything;
    // a key held when it opened does not toggle on its release either.
    const bool keysFree = !flags.searchPrompt && !flags.trashQuestion;
    for (const MoveKey& m : kMoveKeys) {
        if ((keysFree && keyDown(input, m.key)) || (mouseLook && m.button != 0 && mouseButtonDown(input, m.button)))
            move(camera, m.direction, frameSeconds);
    }
    for (const TurnKey& t : kTurnKeys) {
        if (keysFree && keyDown(input, t.key)) camera.turn(t.sign * kTurnSpeed * frameSeconds, t.axis);
    }
    if (mouseLook) mouseLookStep(camera, frameSeconds, input);
    if (keysFree) {
        releaseToggles(flags, input);
    } else {
        for (bool& latched : toggleLatched_) latched = false;
    }
    // Rebuilds the pose from this frame's final position and angles; the
    // velocity is zero here, so nothing moves.
    camera.update(frameSeconds);
}

bool Controls::moveOrTurnHeld(const DisplayFlags& flags, const InputState& input) {
    const bool mouseLook = flags.mouseLook;
    for (const MoveKey& m : kMoveKeys) {
        if (keyDown(input, m.key) || (mouseLook && m.button != 0 && mouseButtonDown(input, m.button))) return true;
    }
    for (const TurnKey& t : kTurnKeys) {
        if (keyDown(input, t.key)) return true;
    }
    return false;
}
