// Reach: the keys and the click that take a person into any folder of a deep
// tree, all off until used: X shows a crosshair; G, or a left click outside
// mouse look, flies into the room below the opening under the crosshair or
// the click (pointed at anything else in the room, down to just above its
// floor); U flies up into the parent room (from outside every room, into
// the nearest room); Home flies back to the start
// pose; V makes the move keys' speed follow the room holding the eye, with
// Shift held ten times faster and Ctrl held ten times slower.
#pragma once

#include <string>

#include "camera/Flight.h"
#include "geometry/Vector3.h"

struct AppObjects;
struct InputState;
class Camera;
class Controls;
class Room;
class RoomTree;

// Where --goto and the flights put the eye in a room: over its middle, a
// tenth of its width under its top, looking down (all angles zero).
Vector3 roomEntryEye(const Room& room);

// Where G puts the eye when it points at no opening: over the middle of the
// room, as high above its floor as the room is wide (lower, down to a third
// of that, to stay under the lowest layer of blocks), looking down, so the
// floor and its openings fill the view; in a room less deep than that, the
// entry pose. In a tall narrow room the entry pose sees
// only walls, the floor lying beyond the far plane.
Vector3 roomFloorEye(const Room& room);

// The move speed's scale in the speed mode (times the plain speed): the
// room's smallest extent, or the distance to the surface ahead when that is
// nearer (down to a tenth of the extent), is crossed in kRoomCrossSeconds,
// so the eye never crawls in a tall room nor overshoots a small one; times
// 10 with `faster`, divided by 10 with `slower` (both held: they cancel).
// A room without extent gives the plain speed.
constexpr float kRoomCrossSeconds = 2.5f;
float roomSpeedScale(float smallestExtent, float distanceAhead, bool faster, bool slower);

// The speed line's words: unitsPerSecond in rooms of `roomSize` a second,
// in plain decimals with two significant digits ("0.4 rooms a second",
// "1 room a second"), never in exponent notation.
std::string roomSpeedText(double unitsPerSecond, double roomSize);

// A room's smallest extent of the three: what the speed mode crosses.
float smallestExtent(const Room& room);

class Reach {
public:
    Reach();  // reads the room trace's environment variable

    // Before the move, turn and toggle controls: the move keys' speed for
    // this frame (set in `controls`, by the modifiers held in `input`). The
    // first call also takes the camera's pose as the start pose for Home.
    void beforeControls(const Camera& camera, const RoomTree& rooms, const InputState& input, Controls& controls);
    // After the move, turn and toggle controls: the X and V toggles (on
    // each release, as the others), G, U, Home and the left click (on press), a
    // flight ended by any move or turn of those controls (which then act
    // from the pose the flight had reached), and the flight's step to this
    // frame.
    void afterControls(float frameSeconds, AppObjects& objects);
    // With KELVANE_TRACE_ROOM set (a test hook), prints "room: FOLDER" on
    // standard output whenever the room holding the eye changes ("room: -"
    // for none). With KELVANE_TRACE_EYE set, prints
    // "eye: DX DY DZ WIDTH FOLDER" whenever the eye moves inside a room:
    // its offsets from the room's lowest corner and the room's width, in
    // world units, exact to the floats of the scene's current frame.
    void traceRoom(const Camera& camera, const RoomTree& rooms);
    // With this on, the move keys never take the eye out of the rooms:
    // walls, floors and tops stop it (it slides along them), openings let
    // it through into the room below. Off by default; flights are not held.
    void setKeepInside(bool on) { keepInside_ = on; }
    bool keepsInside() const { return keepInside_; }

    // The scene's frame has moved by shift (RoomTree::followEye): the start
    // pose and a flight's start move with it, and a flight's target is
    // worked out again from its room, where the new frame's floats are
    // finer.
    void frameMoved(const double shift[3]);
    // The rooms were laid out again (RoomTree::setLayout, relayOutSome): the
    // eye moved by shift, a flight's start with it and its target with its
    // room, and the start pose is now at `start` (its room's new place).
    void layoutMoved(const double shift[3], const Vector3& start);
    const Vector3& startPosition() const { return startPosition_; }

    bool crosshairOn() const { return crosshair_; }
    // The search shows the crosshair on the block it went to.
    void showCrosshair() { crosshair_ = true; }
    // The camera was put somewhere else at once (the search): a flight on
    // the way ends where it is.
    void stopFlight() { flight_.cancel(); }
    bool roomSpeedOn() const { return roomSpeed_; }
    // As X and V leave them; the start-up sets them from the settings.
    void setCrosshair(bool on) { crosshair_ = on; }
    void setRoomSpeed(bool on) { roomSpeed_ = on; }
    bool flying() const { return flight_.active(); }
    // Whether the overlay has something of ours to draw.
    bool wantsOverlay() const { return crosshair_ || roomSpeed_; }

private:
    // A flight's ends after the rooms moved: its start by shift, its target
    // from its room.
    void moveFlight(const double shift[3]);
    // Where a flight lands in its room (Home's start pose has no room).
    enum class Landing {
        Start,
        Entry,
        Floor
    };
    void flyTo(const Vector3& position, const Vector3& angles, const Room* room, Landing landing, const Camera& camera);
    // Into the room below the first opening the ray from the eye meets, or
    // down to the floor pose when it meets the room's floor, walls or blocks.
    void flyThroughOpening(const Vector3& direction, AppObjects& objects);
    // Into the parent room; from outside every room, into the nearest one.
    void flyUp(AppObjects& objects);
    // Undoes the part of this frame's move that left the rooms.
    void keepInside(AppObjects& objects);
    // Before the step that lands in a room: the scene's frame moves to the
    // one the eye will be in, so the pose is landed on in that frame, not
    // rounded into it a frame later.
    void prepareLanding(AppObjects& objects);
    bool pressed(const InputState& input, unsigned char key, unsigned bit);

    Flight flight_;
    const Room* flightRoom_ = nullptr;  // where the flight lands; null for the start pose
    Landing landing_ = Landing::Start;  // which pose of flightRoom_
    Vector3 startPosition_;             // the pose of the first frame, world units
    Vector3 startAngles_;               // degrees
    bool started_ = false;
    bool crosshair_ = false;
    bool roomSpeed_ = false;
    unsigned held_ = 0;      // bit per key flown by (G, U, Home): down in the frame before
    bool xLatched_ = false;  // X is held (keyTaps)
    bool vLatched_ = false;  // V is held (keyTaps)
    bool trace_ = false;
    bool traceEye_ = false;
    bool keepInside_ = false;
    Vector3 beforeMove_;      // the camera's position before this frame's controls
    std::string tracedRoom_;  // last printed; "\n" before the first print
    std::string tracedEye_;   // the last eye line printed
};
