// Controls: the per-frame mapping from the input snapshot to camera moves and
// turns and to the display toggles. Held keys act at fixed rates per second;
// the toggles flip on release so that holding a key flips it only once, and
// each tap within a frame flips it once more.
#include "input/Controls.h"

#include <cstdint>

#include "camera/Camera.h"
#include "input/DisplayFlags.h"
#include "input/InputDevices.h"
#include "platform/MessagePump.h"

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

// Each key has its own latch (ControlsState::toggleLatched); F1 and H flip
// the same flag, and flips of one flag give the same end in any order.
const ToggleKey kToggleKeys[] = {
    {KEY_M, &DisplayFlags::mouseLook},     {KEY_I, &DisplayFlags::showCameraInfo}, {KEY_F, &DisplayFlags::showFps},
    {KEY_B, &DisplayFlags::portalStencil}, {KEY_F1, &DisplayFlags::showHelp},      {KEY_H, &DisplayFlags::showHelp},
    {KEY_N, &DisplayFlags::showNames},     {KEY_Z, &DisplayFlags::sizeMode},       {KEY_L, &DisplayFlags::sizeLayout},
};
constexpr int kToggleKeyCount = int(sizeof kToggleKeys / sizeof kToggleKeys[0]);

// What the controls carry from frame to frame; all zero at start and after
// resetControls.
struct ControlsState {
    bool toggleLatched[kToggleKeyCount] = {};  // per kToggleKeys entry: its key is held
    float yawMomentum = 0.0f;                  // degrees x 5 still to come from the mouse
    float pitchMomentum = 0.0f;
    float moveScale = 1.0f;  // times kMoveSpeed; exactly 1 leaves every move as it always was
};

ControlsState gControls;

bool keyDown(unsigned char key) { return (inputState.keyState[key] & 0x80) != 0; }

// A move is an immediate step: velocity for just this call, applied once.
void move(Camera& camera, int direction, float frameSeconds) {
    camera.addVelocity(direction, kMoveSpeed * gControls.moveScale, frameSeconds);
    camera.update(1.0f);
    camera.stop();
}

// The cursor's offset from the recentring point feeds a momentum that keeps
// four fifths of itself each frame, whatever the frame time; a fifth of what
// is left turns the camera, so one motion is spread over several frames.
void mouseLookStep(Camera& camera, float frameSeconds) {
    const int16_t dx = mouseDeltaX();
    const int16_t dy = mouseDeltaY();
    float& yaw = gControls.yawMomentum;
    float& pitch = gControls.pitchMomentum;
    yaw = yaw - static_cast<float>(dx) * kMouseGain * frameSeconds;
    pitch = pitch - static_cast<float>(dy) * kMouseGain * frameSeconds;
    yaw = yaw - yaw / kMomentumShare;
    pitch = pitch - pitch / kMomentumShare;
    camera.turn(yaw / kMomentumShare, 1);
    camera.turn(pitch / kMomentumShare, 0);
}

// Mouse look hides the cursor and has the pump hold it at the window centre;
// leaving it shows the cursor and aims the recentring outside the window,
// which switches it off.
void mouseLookChanged(bool on) {
    if (on) {
        showCursor(false);
        setRecentre(0, 0);
    } else {
        showCursor(true);
        setRecentre(-32768, -32768);
    }
}

// Every tap of a toggle key flips its flag once, on its release, however
// short the tap and however many fell in one frame.
void releaseToggles() {
    for (int i = 0; i < kToggleKeyCount; ++i) {
        const ToggleKey& t = kToggleKeys[i];
        const int taps = keyTaps(t.key, gControls.toggleLatched[i]);
        for (int tap = 0; tap < taps; ++tap) {
            bool& flag = displayFlags.*t.flag;
            flag = !flag;
            if (t.flag == &DisplayFlags::mouseLook) mouseLookChanged(flag);
        }
    }
}

}  // namespace

void applyControls(float frameSeconds, Camera& camera) {
    const bool mouseLook = displayFlags.mouseLook;
    // Keys typed into the search prompt (or answering the trash question)
    // neither move nor toggle anything;
    // a key held when it opened does not toggle on its release either.
    const bool keysFree = !displayFlags.searchPrompt && !displayFlags.trashQuestion;
    for (const MoveKey& m : kMoveKeys) {
        if ((keysFree && keyDown(m.key)) || (mouseLook && m.button != 0 && mouseButtonDown(m.button)))
            move(camera, m.direction, frameSeconds);
    }
    for (const TurnKey& t : kTurnKeys) {
        if (keysFree && keyDown(t.key)) camera.turn(t.sign * kTurnSpeed * frameSeconds, t.axis);
    }
    if (mouseLook) mouseLookStep(camera, frameSeconds);
    if (keysFree) {
        releaseToggles();
    } else {
        for (bool& latched : gControls.toggleLatched) latched = false;
    }
    // Rebuilds the pose from this frame's final position and angles; the
    // velocity is zero here, so nothing moves.
    camera.update(frameSeconds);
}

void resetControls() { gControls = ControlsState(); }

void setMoveScale(float scale) { gControls.moveScale = scale; }
float moveScale() { return gControls.moveScale; }

bool moveOrTurnHeld() {
    const bool mouseLook = displayFlags.mouseLook;
    for (const MoveKey& m : kMoveKeys) {
        if (keyDown(m.key) || (mouseLook && m.button != 0 && mouseButtonDown(m.button))) return true;
    }
    for (const TurnKey& t : kTurnKeys) {
        if (keyDown(t.key)) return true;
    }
    return false;
}
