// StillFrameKey: everything a culled frame's drawing of the rooms depends on
// besides GL state the frame sets itself: the camera's pose, the room drawn
// from, the window's viewport and projection, the display options, the room
// tree's layout and its count of changes, and the revision of the folder
// totals and size scale the size frames are drawn by. Two frames with equal keys send
// the same GL commands in the same order, so the second may replay the
// first's (Scene::setReplayStill). Compared value for value: a camera moved
// by the least float is another frame (and a NaN never equals, so a broken
// pose is never replayed).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "gl/WindowView.h"
#include "render/DisplayOptions.h"
#include "world/RoomLayout.h"

class Room;

struct StillFrameKey {
    float pose[16] = {};
    const Room* room = nullptr;
    WindowView view{};
    DisplayOptions options;
    RoomLayout layout = RoomLayout::Grid;
    uint64_t treeChanges = 0;
    uint64_t totalsRevision = 0;

    bool operator==(const StillFrameKey& other) const {
        return std::equal(std::begin(pose), std::end(pose), std::begin(other.pose)) && room == other.room &&
               std::equal(std::begin(view.projection), std::end(view.projection), std::begin(other.view.projection)) &&
               std::memcmp(view.viewport, other.view.viewport, sizeof view.viewport) == 0 &&
               options.portalStencil == other.options.portalStencil && options.showNames == other.options.showNames &&
               options.sizeMode == other.options.sizeMode && options.sizeMeasure == other.options.sizeMeasure &&
               layout == other.layout && treeChanges == other.treeChanges && totalsRevision == other.totalsRevision;
    }
    bool operator!=(const StillFrameKey& other) const { return !(*this == other); }
};
