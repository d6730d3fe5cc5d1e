// Room: one folder shown as a box hanging below its parent's floor. Building
// it lists the folder once and lays out everything it will ever show: an
// opening in the floor per subfolder, a block per file, four walls and the
// floor. Its panels and blocks live in a local frame in which the box is the
// cube -1..+1; drawing maps that frame onto the box.
//
// A whole tree's rooms stay in memory, so a room keeps little: its listing
// (names in one block), its openings, its box. A block's place follows from
// its index in the listing, so blocks are laid out as they are drawn; the
// panels are the same for every room; and a room under an opening keeps no
// path of its own, only its parent, whose listing holds its name. A room
// knows nothing of drawing: render/RoomPainter draws it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "folders/DirEntryArray.h"
#include "geometry/ScreenRect.h"
#include "geometry/Vector3.h"
#include "world/FileBlock.h"
#include "world/LocalFrame.h"
#include "world/Panel.h"
#include "world/Portal.h"

class DirectoryReader;

class Room {
public:
    enum PanelIndex {
        WallMinX = 0,
        WallMaxX,
        WallMaxY,
        WallMinY,
        Floor,
        PanelCount
    };

    // path ends with "/". boundsMin gives the x/y minimum and the TOP z;
    // boundsMax the x/y maximum (its z is not used). The room lists its
    // folder through reader; it does not register itself with a RoomTree.
    Room(const std::string& path, DirectoryReader& reader, const Vector3& boundsMin, const Vector3& boundsMax);
    // The room of parent's subfolder `opening` (an index into its
    // subfolders() and portals()); its path is the parent's and the name.
    // The parent must outlive it, as the RoomTree ensures.
    Room(const Room& parent, size_t opening, DirectoryReader& reader, const Vector3& boundsMin,
         const Vector3& boundsMax);
    // Openings and children refer to the room and to names in its listing,
    // so a room never moves.
    Room(const Room&) = delete;
    Room& operator=(const Room&) = delete;

    // Inclusive on all six faces; a NaN coordinate is in no room.
    bool containsPoint(const Vector3& point) const;
    float extent(int axis) const;  // 0 x, 1 y, 2 z; world units
    // Ends with "/"; made from the parent chain on each call.
    std::string path() const;
    // The path of the folder behind opening `index`: path() + its name + "/".
    std::string childPath(size_t index) const;

    // The RoomTree's registry link; only the tree sets it.
    Room* nextRoom() const { return nextRoom_; }
    void setNextRoom(Room* room) { nextRoom_ = room; }

    // The height of the floor's plane, world units.
    float floorZ() const { return minCorner_.z; }
    // True when the point lies above the floor, over the floor's rectangle.
    bool columnHoldsAbove(const Vector3& point) const;

    // A block's size as drawn: its own, or under the size mode scaled by its
    // file's bytes. index counts in storage order.
    float shownBlockSize(size_t index, bool sizeMode) const;
    // The world-unit box the drawn block can cover (the mesh spans half its
    // size across x and z and its full size either way along y).
    void blockBounds(size_t index, bool sizeMode, Vector3& lo, Vector3& hi) const;
    // The mapping of the room's local cube (-1..+1) onto its box.
    LocalFrame localFrame() const { return LocalFrame(centre_, extent(0), extent(1), extent(2)); }

    const DirEntryArray& files() const { return files_; }
    // One per opening, in the same order.
    const DirEntryArray& subfolders() const { return subfolders_; }
    // Storage order is creation order; the list (drawing) order is the reverse.
    const std::vector<Portal>& portals() const { return portals_; }
    std::vector<Portal>& portals() { return portals_; }
    // The blocks as drawing places them, one per file in listing order,
    // made on each call (the room keeps none); drawn newest first.
    std::vector<FileBlock> blocks() const;
    // The four walls and the floor of the local cube, in PanelIndex order:
    // the same for every room.
    static const Panel& panel(int index);
    const Vector3& minCorner() const { return minCorner_; }
    const Vector3& maxCorner() const { return maxCorner_; }
    const Vector3& centre() const { return centre_; }
    // Top to floor, world units: fixed at build, whatever frame the scene is in.
    float height() const { return height_; }
    // Null for a room built from a path.
    const Room* parent() const { return parent_; }

    // Where opening k of count lies across the floor, in units of half the
    // room's width from its minimum corner: a0..a1 along x, b0..b1 along y.
    static void openingSpan(size_t k, size_t count, float& a0, float& a1, float& b0, float& b1);

    // The tree's frame moves every box (RoomTree::moveToFrame). placeBox puts
    // the box where build puts it from these bounds, float arithmetic and
    // all (boundsMin: x/y minimum and the top; boundsMax: x/y maximum);
    // placeOpenings then lays the openings out over it as build does.
    void placeBox(const Vector3& boundsMin, const Vector3& boundsMax);
    void placeOpenings();
    // The box from double bounds (x0..x1, y0..y1 and the top), each float
    // rounded once from them.
    void placeBoxExact(double x0, double y0, double x1, double y1, double top);

private:
    // Lists the folder at `path` and lays out the box and the openings.
    void build(const char* path, DirectoryReader& reader, const Vector3& boundsMin, const Vector3& boundsMax);
    void layOutPortals();

    DirEntryArray files_;              // the listing's files, one block each
    DirEntryArray subfolders_;         // the listing's folders, one opening each
    const Room* parent_ = nullptr;     // not owned; null for a room built from a path
    const char* name_ = nullptr;       // a child's name in parent_'s listing, else ownPath_
    std::unique_ptr<char[]> ownPath_;  // the whole path (ends with "/") when built from one
    std::vector<Portal> portals_;      // creation order; drawn newest first
    Vector3 minCorner_;                // world units
    Vector3 maxCorner_;                // world units
    Vector3 centre_;                   // world units
    float height_ = 0.0f;              // world units; fits beside the corners
    Room* nextRoom_ = nullptr;         // registry link, not owned
};
