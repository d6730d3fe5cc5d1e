// Portal: the opening in a room's floor that stands for one subfolder. It
// knows its rectangle (world units, in the parent's floor plane) and the
// room it opens from, whose listing names the subfolder (the opening's
// index among the room's openings is the subfolder's among its folders);
// the room behind it is built (RoomTree::buildChild) the first time it
// shows while its parent is drawn. An opening made on its own keeps its
// subfolder's path instead.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "geometry/Vector3.h"

class Frustum;
class Room;

class Portal {
public:
    // farCorner has the larger x and y, nearCorner the smaller; same z.
    // childRoom is not owned (the RoomTree owns every room).
    Portal(const Vector3& farCorner, const Vector3& nearCorner, const std::string& path, Room* childRoom = nullptr);
    // An opening in parent's floor, the next one the parent lays out; the
    // parent (not owned) must outlive it.
    Portal(const Vector3& farCorner, const Vector3& nearCorner, const Room& parent);

    bool hasChildRoom() const { return childRoom_ != nullptr; }
    Room* childRoom() const { return childRoom_; }
    // Only the RoomTree sets it, as it builds the room.
    void setChildRoom(Room* room) { childRoom_ = room; }
    // The room whose floor holds the opening, and the opening's index among
    // its openings (its subfolder's among its folders); null and 0 for an
    // opening made on its own.
    const Room* parentRoom() const { return parent_; }
    size_t index() const;

    // Whether the point (x, y) lies over the opening's rectangle, edges included.
    bool columnHolds(float x, float y) const {
        return nearCorner_.x <= x && x <= farCorner_.x && nearCorner_.y <= y && y <= farCorner_.y;
    }
    // Conservative: hidden only when all four corners lie behind one plane.
    bool isVisible(const Frustum& frustum) const;
    const Vector3& farCorner() const { return farCorner_; }
    const Vector3& nearCorner() const { return nearCorner_; }
    // Moves the rectangle (the tree's frame has moved); same order as the constructor's.
    void place(const Vector3& farCorner, const Vector3& nearCorner) {
        farCorner_ = farCorner;
        nearCorner_ = nearCorner;
    }
    // Parent path + name + "/", made on each call.
    std::string path() const;

private:
    Vector3 farCorner_;                // world units
    Vector3 nearCorner_;               // world units
    Room* childRoom_;                  // not owned; null until first seen
    const Room* parent_;               // not owned; null for an opening made on its own
    std::unique_ptr<char[]> ownPath_;  // only for an opening made on its own
};
