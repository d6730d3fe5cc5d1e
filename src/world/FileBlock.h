// FileBlock: one file of a folder as its room places it: a copy of the
// shared block mesh at a place in the room's local frame, scaled uniformly
// on the grid layout, or stretched over its floor cell on the size layout.
// What it looks like is the painter's (render/).
#pragma once

#include "geometry/Vector3.h"

class FileBlock {
public:
    // name: the file's name as the room's listing holds it; the block refers
    // to it rather than keeping a copy, so it must outlive the block (the
    // room keeps both). Null means no name.
    FileBlock(const Vector3& position, float size, const char* name)
        : size_(size), position_(position), reach_(0.5f * size, size, 0.5f * size), name_(name) {}
    // A block stretched to reach `reach` from its centre along each local
    // axis; size() is then its height (twice reach.z).
    FileBlock(const Vector3& position, const Vector3& reach, const char* name)
        : size_(2.0f * reach.z), position_(position), reach_(reach), name_(name) {}

    float size() const { return size_; }
    const Vector3& position() const { return position_; }
    // How far the mesh reaches from the centre along each local axis: the
    // mesh spans half its scale across x and z and its full scale either
    // way along y.
    const Vector3& reach() const { return reach_; }
    const char* name() const { return name_; }

private:
    float size_;        // uniform scale (height when stretched), room-local units
    Vector3 position_;  // centre, room-local frame
    Vector3 reach_;     // half extents, room-local units
    const char* name_;  // not owned: the room's listing holds the bytes
};
