// Reach: the reach keys' state, the flights they start and the speed mode.
// The move, turn and toggle controls (input/Controls) run between
// beforeControls and afterControls and are left exactly as they are: with
// none of these keys used, the move scale stays 1 and no flight ever
// touches the camera.
#include "app/Reach.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "app/AppObjects.h"
#include "input/Controls.h"
#include "input/DisplayFlags.h"
#include "input/InputDevices.h"
#include "platform/GlWindow.h"
#include "scan/PrintableName.h"
#include "world/Picking.h"
#include "world/Room.h"
#include "world/RoomTree.h"

namespace {

// Classic PC scan codes of the keys this file binds.
const unsigned char kKeyU = 0x16;
const unsigned char kKeyG = 0x22;
const unsigned char kKeyX = 0x2D;
const unsigned char kKeyV = 0x2F;
const unsigned char kKeyHome = 0xC7;
const unsigned char kKeyLeftShift = 0x2A;
const unsigned char kKeyRightShift = 0x36;
const unsigned char kKeyLeftCtrl = 0x1D;
const unsigned char kKeyRightCtrl = 0x9D;

// Bits of Reach::held_.
const unsigned kBitG = 1u << 2;
const unsigned kBitU = 1u << 3;
const unsigned kBitHome = 1u << 4;

const float kSpeedStep = 10.0f;  // what Shift and Ctrl multiply and divide by
// Near a surface the distance ahead would slow the eye to nothing: at least
// this share of the room's smallest extent is crossed at the room speed.
const float kNearestShare = 0.1f;
// Decimals beyond this are never shown: speeds are far above 1e-12 rooms a second.
const int kMostDecimals = 12;

bool keyDown(const InputState& input, unsigned char key) { return (input.keyState[key] & 0x80) != 0; }

// The room holding the eye, or the start room when the eye is in none
// (above the root at the start): a ray from there can still enter it.
const Room* eyeRoom(const RoomTree& rooms, const Vector3& eye) {
    const Room* room = rooms.roomAt(eye);
    return room ? room : rooms.startRoom();
}

// The built room whose box lies nearest the point (by straight distance to
// its walls, floor or top); the start room when there is none.
const Room* nearestRoom(const RoomTree& rooms, const Vector3& point) {
    const Room* best = rooms.startRoom();
    double bestDistance = -1.0;
    for (const Room* room = rooms.firstRoom(); room; room = room->nextRoom()) {
        double distance = 0.0;
        for (int axis = 0; axis < 3; ++axis) {
            const double p = point[axis];
            const double low = room->minCorner()[axis], high = room->maxCorner()[axis];
            const double outside = p < low ? low - p : (p > high ? p - high : 0.0);
            distance += outside * outside;
        }
        if (bestDistance < 0.0 || distance < bestDistance) {
            best = room;
            bestDistance = distance;
        }
    }
    return best;
}

// The folder one level up: "/a/b/" gives "/a/"; empty at the top.
std::string parentPath(const std::string& path) {
    if (path.size() < 2) return std::string();
    const size_t slash = path.find_last_of('/', path.size() - 2);
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

Vector3 roomEntryEye(const Room& room) {
    const float width = room.extent(0);
    // A twentieth of the width is where the near plane lies: just under the
    // top and still inside the room.
    return Vector3(room.centre().x, room.centre().y, room.maxCorner().z - 0.1f * width);
}

Vector3 roomFloorEye(const Room& room) {
    const Vector3 entry = roomEntryEye(room);
    const float width = room.extent(0);
    if (entry.z - room.floorZ() <= width) return entry;
    // Blocks stand in layers from the floor up: an eye among the lowest
    // layer would see its neighbours' sides instead of the floor, so it
    // stays below that layer when there is room for it (a third of the
    // width still shows the middle of the floor).
    const float halfHeight = 0.5f * room.extent(2);
    float lowest = room.maxCorner().z;
    for (const FileBlock& block : room.blocks()) {
        const float bottom = room.centre().z + (block.position().z - block.reach().z) * halfHeight;
        if (bottom < lowest) lowest = bottom;
    }
    float above = width;
    if (lowest - room.floorZ() < 1.05f * width) above = lowest - room.floorZ() - 0.05f * width;
    if (above < 0.3f * width) above = width;
    return Vector3(entry.x, entry.y, room.floorZ() + above);
}

float roomSpeedScale(float smallestExtent, float distanceAhead, bool faster, bool slower) {
    if (!(smallestExtent > 0.0f)) return 1.0f;
    const float crossed = std::min(smallestExtent, std::max(distanceAhead, kNearestShare * smallestExtent));
    float scale = crossed / kRoomCrossSeconds / kPlainMoveSpeed;
    if (faster) scale *= kSpeedStep;
    if (slower) scale /= kSpeedStep;
    return scale;
}

float smallestExtent(const Room& room) { return std::min({room.extent(0), room.extent(1), room.extent(2)}); }

std::string roomSpeedText(double unitsPerSecond, double roomSize) {
    const double rooms = roomSize > 0.0 ? unitsPerSecond / roomSize : 0.0;
    char number[64] = "0";
    if (rooms >= 10.0) {
        std::snprintf(number, sizeof number, "%.0f", rooms);
    } else if (rooms > 0.0) {
        // Two significant digits, trailing zeros dropped.
        const int decimals = std::min(kMostDecimals, std::max(0, 1 - int(std::floor(std::log10(rooms)))));
        std::snprintf(number, sizeof number, "%.*f", decimals, rooms);
        if (std::strchr(number, '.')) {
            size_t end = std::strlen(number);
            while (number[end - 1] == '0') number[--end] = 0;
            if (number[end - 1] == '.') number[end - 1] = 0;
        }
    }
    const std::string text = number;
    return text + (text == "1" ? " room a second" : " rooms a second");
}

Reach::Reach() {
    const char* trace = std::getenv("KELVANE_TRACE_ROOM");
    trace_ = trace && *trace;
    const char* traceEye = std::getenv("KELVANE_TRACE_EYE");
    traceEye_ = traceEye && *traceEye;
    tracedRoom_ = "\n";
}

void Reach::beforeControls(const Camera& camera, const RoomTree& rooms, const InputState& input, Controls& controls) {
    beforeMove_ = camera.position();
    if (!started_) {
        startPosition_ = camera.position();
        startAngles_ = camera.angles();
        started_ = true;
    }
    if (!roomSpeed_) {
        controls.setMoveScale(1.0f);
        return;
    }
    const Room* room = rooms.roomAt(camera.position());
    if (!room) room = rooms.startRoom();
    float ahead = std::numeric_limits<float>::infinity();
    if (room) {
        // The pose's -Z column: where W flies. Leaving through the open top
        // meets nothing: the room's extent sets the speed then.
        const float* pose = camera.data();
        const PickResult hit = pickRay(*room, camera.position(), Vector3(-pose[8], -pose[9], -pose[10]));
        if (hit.kind != PickKind::Nothing) ahead = float(hit.distance);
    }
    controls.setMoveScale(roomSpeedScale(room ? smallestExtent(*room) : 0.0f, ahead,
                                         keyDown(input, kKeyLeftShift) || keyDown(input, kKeyRightShift),
                                         keyDown(input, kKeyLeftCtrl) || keyDown(input, kKeyRightCtrl)));
}

// A key tapped faster than a frame (down and up between two polls) still
// counts once, through the poll's press latch.
bool Reach::pressed(const InputState& input, unsigned char key, unsigned bit) {
    const bool down = keyDown(input, key);
    const bool wasDown = (held_ & bit) != 0;
    held_ = down ? (held_ | bit) : (held_ & ~bit);
    return (down && !wasDown) || (!down && input.keyPressed[key] != 0);
}

void Reach::flyTo(const Vector3& position, const Vector3& angles, const Room* room, Landing landing,
                  const Camera& camera) {
    flight_.start(camera.position(), camera.angles(), position, angles);
    flightRoom_ = room;
    landing_ = landing;
}

namespace {

Vector3 shifted(const Vector3& p, const double shift[3]) {
    return Vector3(float(double(p.x) + shift[0]), float(double(p.y) + shift[1]), float(double(p.z) + shift[2]));
}

}  // namespace

void Reach::frameMoved(const double shift[3]) {
    startPosition_ = shifted(startPosition_, shift);
    moveFlight(shift);
}

void Reach::layoutMoved(const double shift[3], const Vector3& start) {
    startPosition_ = start;
    moveFlight(shift);
}

void Reach::moveFlight(const double shift[3]) {
    if (!flight_.active()) return;
    Vector3 target = shifted(flight_.targetPosition(), shift);
    if (flightRoom_ && landing_ == Landing::Entry) target = roomEntryEye(*flightRoom_);
    if (flightRoom_ && landing_ == Landing::Floor) target = roomFloorEye(*flightRoom_);
    if (!flightRoom_) target = startPosition_;
    flight_.moveEnds(shifted(flight_.startPosition(), shift), target);
}

void Reach::flyThroughOpening(const Vector3& direction, AppObjects& objects) {
    const Camera& camera = *objects.camera;
    const Room* room = eyeRoom(*objects.rooms, camera.position());
    if (!room) return;
    const PickResult hit = pickRay(*room, camera.position(), direction);
    if (hit.kind == PickKind::Nothing) return;
    if (hit.kind != PickKind::Opening) {
        flyTo(roomFloorEye(*hit.room), Vector3(), hit.room, Landing::Floor, camera);
        return;
    }
    // The room tree owns every room and lets them change; picking only reads.
    Portal& portal = const_cast<Room*>(hit.room)->portals()[size_t(hit.index)];
    if (!portal.hasChildRoom()) objects.rooms->buildChild(portal, *objects.reader);
    const Room* child = portal.childRoom();
    if (child) flyTo(roomEntryEye(*child), Vector3(), child, Landing::Entry, camera);
}

void Reach::flyUp(AppObjects& objects) {
    const Camera& camera = *objects.camera;
    // Pressed again during a flight, U goes on up from where that flight lands.
    const Room* room = flight_.active() ? flightRoom_ : objects.rooms->roomAt(camera.position());
    if (!room && !flight_.active()) {
        // Outside every room (above the root, or through a wall or floor
        // into the void): back into the nearest room.
        const Room* nearest = nearestRoom(*objects.rooms, camera.position());
        if (nearest) flyTo(roomEntryEye(*nearest), Vector3(), nearest, Landing::Entry, camera);
        return;
    }
    if (!room) return;
    if (room == objects.rooms->startRoom()) {
        flyTo(startPosition_, startAngles_, nullptr, Landing::Start, camera);
        return;
    }
    const std::string wanted = parentPath(room->path());
    for (const Room* r = objects.rooms->firstRoom(); r; r = r->nextRoom()) {
        if (r != room && wanted == r->path()) {
            flyTo(roomEntryEye(*r), Vector3(), r, Landing::Entry, camera);
            return;
        }
    }
}

void Reach::prepareLanding(AppObjects& objects) {
    double shift[3];
    const bool nearFloor = flight_.targetPosition().z < flightRoom_->centre().z;
    if (!objects.rooms->followRoom(*flightRoom_, nearFloor, shift)) return;
    objects.camera->shift(shift);
    frameMoved(shift);
}

void Reach::keepInside(AppObjects& objects) {
    Camera& camera = *objects.camera;
    RoomTree& rooms = *objects.rooms;
    const Vector3 from = beforeMove_;
    const Vector3 to = camera.position();
    // An eye already outside may move freely, back in too.
    if (!rooms.roomAt(from)) return;
    // An opening leads into the room below, built here if it is not yet.
    auto inside = [&](const Vector3& p) { return rooms.roomAt(p) || rooms.buildRoomHoldingEye(p, *objects.reader); };
    if (inside(to)) return;
    // Axis by axis, so that the eye slides along a wall or floor it meets.
    Vector3 kept = from;
    for (int axis = 0; axis < 3; ++axis) {
        Vector3 step = kept;
        step[axis] = to[axis];
        if (inside(step)) kept = step;
    }
    camera.setPose(kept, camera.angles());
}

void Reach::afterControls(float frameSeconds, AppObjects& objects) {
    Camera& camera = *objects.camera;
    // The move and turn keys have already moved or turned the camera from
    // the pose the flight left it in; they win.
    const InputState& input = objects.input;
    if (flight_.active() && Controls::moveOrTurnHeld(objects.flags, input)) flight_.cancel();
    if (keepInside_ && !flight_.active()) keepInside(objects);

    // While the search prompt is open the keys type into it; their latches
    // still follow the keys, so nothing fires once it closes.
    const bool keysFree = !objects.flags.searchPrompt;
    // Every tap flips, however short and however many fell in one frame.
    const int xTaps = keyTaps(input, kKeyX, xLatched_);
    const int vTaps = keyTaps(input, kKeyV, vLatched_);
    if (keysFree && xTaps % 2) crosshair_ = !crosshair_;
    if (keysFree && vTaps % 2) roomSpeed_ = !roomSpeed_;
    const bool g = pressed(input, kKeyG, kBitG) && keysFree;
    const bool u = pressed(input, kKeyU, kBitU) && keysFree;
    const bool home = pressed(input, kKeyHome, kBitHome) && keysFree;
    const bool click = !objects.flags.mouseLook && (input.mouseButtonsPressed & 1u) != 0;

    if (g) {
        const float* pose = camera.data();
        flyThroughOpening(Vector3(-pose[8], -pose[9], -pose[10]), objects);
    } else if (click && objects.window && objects.window->width() > 0 && objects.window->height() > 0) {
        // Through the middle of the pixel clicked.
        flyThroughOpening(directionThroughPixel(camera.data(), input.cursorX + 0.5, input.cursorY + 0.5,
                                                objects.window->width(), objects.window->height()),
                          objects);
    } else if (u) {
        flyUp(objects);
    } else if (home && started_) {
        flyTo(startPosition_, startAngles_, nullptr, Landing::Start, camera);
    } else if (flight_.active()) {
        if (flightRoom_ && flight_.landsWithin(frameSeconds)) prepareLanding(objects);
        Vector3 position;
        Vector3 angles;
        flight_.advance(frameSeconds, position, angles);
        camera.setPose(position, angles);
    }
}

void Reach::traceRoom(const Camera& camera, const RoomTree& rooms) {
    if (!trace_ && !traceEye_) return;
    const Room* room = rooms.roomAt(Vector3(camera.eyePosition()));
    if (traceEye_ && room) {
        const Vector3 eye(camera.eyePosition());
        char line[128];
        std::snprintf(line, sizeof line, "eye: %.9g %.9g %.9g %.9g ", double(eye.x) - double(room->minCorner().x),
                      double(eye.y) - double(room->minCorner().y), double(eye.z) - double(room->minCorner().z),
                      double(room->extent(0)));
        const std::string text = line + room->path();
        if (text != tracedEye_) {
            tracedEye_ = text;
            std::printf("%s\n", text.c_str());
            std::fflush(stdout);
        }
    }
    if (!trace_) return;
    const std::string now = room ? room->path() : "-";
    if (now == tracedRoom_) return;
    tracedRoom_ = now;
    // One line per room whatever its name holds (a newline, an escape).
    std::printf("room: %s\n", printableName(now).c_str());
    std::fflush(stdout);
}
