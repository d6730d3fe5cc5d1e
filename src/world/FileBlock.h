// FileBlock: one file of a folder as its room places it: a uniformly scaled
// copy of the shared block mesh at a place in the room's local frame. What
// it looks like is the painter's (render/).
#pragma once

#include "geometry/Vector3.h"

class FileBlock {
public:
    // name: the file's name as the room's listing holds it; the block refers
    // to it rather than keeping a copy, so it must outlive the block (the
    // room keeps both). Null means no name.
    FileBlock(const Vector3& position, float size, const char* name) : size_(size), position_(position), name_(name) {}

    float size() const { return size_; }
    const Vector3& position() const { return position_; }
    const char* name() const { return name_; }

private:
    float size_;        // uniform scale, room-local units
    Vector3 position_;  // centre, room-local frame
    const char* name_;  // not owned: the room's listing holds the bytes
};
