// Room: one folder shown as a box hanging below its parent's floor. Building
// it lists the folder once and lays out everything it will ever show: an
// opening in the floor per subfolder, a block per file, four walls and the
// floor. Its panels and blocks live in a local frame in which the box is the
// cube -1..+1; drawing maps that frame onto the box.
//
// A whole tree's rooms stay in memory, so a room keeps little: its listing
// (names in one block), its openings, its box. On the grid layout a block's
// place follows from its index in the listing, so blocks are laid out as
// they are drawn (the size layout keeps a cell per entry instead); the
// panels are the same for every room; and a room under an opening keeps no
// path of its own, only its parent, whose listing holds its name. A room
// knows nothing of drawing: render/RoomPainter draws it.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "folders/DirEntryArray.h"
#include "folders/SizeMeasure.h"
#include "geometry/ScreenRect.h"
#include "geometry/Vector3.h"
#include "world/FileBlock.h"
#include "world/LocalFrame.h"
#include "world/Panel.h"
#include "world/Portal.h"
#include "world/RoomLayout.h"
#include "world/SquarifiedLayout.h"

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
    // file's bytes by `measure`. index counts in storage order.
    float shownBlockSize(size_t index, bool sizeMode, SizeMeasure measure = SizeMeasure::Apparent) const;
    // The world-unit box the drawn block can cover (the mesh spans half its
    // size across x and z and its full size either way along y).
    void blockBounds(size_t index, bool sizeMode, Vector3& lo, Vector3& hi,
                     SizeMeasure measure = SizeMeasure::Apparent) const;
    // The mapping of the room's local cube (-1..+1) onto its box.
    LocalFrame localFrame() const { return LocalFrame(centre_, extent(0), extent(1), extent(2)); }

    const DirEntryArray& files() const { return files_; }
    // The folder's files as they are now (a refresh): one block each from
    // the next frame on. The box keeps its size and its openings; on the
    // size layout the caller lays the room out again (RoomTree::replaceFiles
    // does), since the cells are per entry.
    void replaceFiles(DirEntryArray files) { files_ = std::move(files); }
    // The folder's files and subfolders as they are now (a refresh). The
    // subfolders still there keep their openings, their order and the
    // rooms behind them; new ones get openings after them; the opening of
    // one gone goes, and the room behind it (with every room below) is
    // detached: it keeps its path but is no longer reached from here.
    // True when the openings changed; the caller (RoomTree::replaceListing)
    // then lays the room out again and places the rooms below. May throw
    // std::bad_alloc, before anything changed.
    bool replaceListing(DirEntryArray files, const DirEntryArray& subfolders);
    // A room whose folder a refresh found gone, or one below it: no opening
    // leads to it, and no point is in it.
    bool detached() const { return detached_; }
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

    // Where opening k of count lies across the floor on the grid layout, in
    // units of half the room's width from its minimum corner: a0..a1 along
    // x, b0..b1 along y.
    static void openingSpan(size_t k, size_t count, float& a0, float& a1, float& b0, float& b1);
    // Where this room's opening k lies in its current layout, same units.
    // Every placement of openings and of the rooms behind them goes
    // through it, so the frame's walk (RoomTree) and the build agree.
    void openingSpanOf(size_t k, float& a0, float& a1, float& b0, float& b1) const;

    // --- The size layout (RoomLayout::Size) ---
    //
    // The floor is a treemap of the room's entries: its subfolders (by the
    // bytes given for them) and its files (by their sizes), each on a cell
    // of SquarifiedLayout laid out over the box's own width and depth, so
    // cells are as square in the world as the method makes them. An
    // opening is its cell inset by kOpeningInset, so that neighbouring
    // rooms below keep a strip of floor between their walls; a file's block
    // is its cell inset by kBlockInset, standing kSizeBlockHeight (local
    // units, a quarter of the room's height) from the floor. Cells are kept
    // as four floats per entry (16 bytes an entry, only while the room is
    // on the size layout), with the box's width over depth as they were
    // made; insets are worked out from those on each call, so every caller
    // gets the same floats. The grid layout keeps none.
    static constexpr double kOpeningInset = 0.04;
    static constexpr double kBlockInset = 0.12;
    static constexpr float kSizeBlockHeight = 0.5f;
    // On the size layout a room's entries lie on its floor only, so a room
    // under an opening is one block layer tall; a room built from a path
    // keeps the floor-area rule of the grid.
    static constexpr float kSizeLayoutHeight = 0.2f;

    // The cells of a floor `width` x `depth` (world units, any frame) for
    // entries of these bytes: SquarifiedLayout over (0, 0, width, depth).
    static std::vector<SquarifiedLayout::Cell> sizeCells(const std::vector<uint64_t>& bytes, double width,
                                                         double depth);
    // Lays the room out by size: folderBytes holds one value per subfolder
    // (provisional ones included; `counted` says whether all of them are
    // the scan's totals), files count by `measure`. The box keeps its x/y
    // rectangle and its top; its height and its openings follow. The rooms
    // behind the openings are the caller's to place (RoomTree).
    void layOutBySize(const std::vector<uint64_t>& folderBytes, bool counted,
                      SizeMeasure measure = SizeMeasure::Apparent);
    // Width over depth of the box as the layouts make it: a room built
    // from a path by its bounds, any other by its opening's span in its
    // parent's floor and the parent's. Independent of the frame, so rooms
    // deep down, whose walls run together in the world's frame, get it too.
    double boxAspect() const;
    // The cells for layOutBySize, worked out on their own (they read only
    // the room's listing, which never changes, and the box's extents), so
    // that a large room's can be made off the frame thread; applyCells
    // then takes them in the room's layout.
    // aspect: boxAspect(), taken on the frame thread (it reads the parents'
    // cells, which that thread may change).
    std::vector<float> sizeSpans(const std::vector<uint64_t>& folderBytes, double aspect,
                                 SizeMeasure measure = SizeMeasure::Apparent) const;
    void applyCells(std::vector<float> spans, bool counted);
    // Cells in applyCells' form that cost one pass over the entries: equal
    // cells, row by row along x, as square as the box's aspect lets them
    // be. A room too large to lay out by size within a frame stands on
    // these, not counted, until its real cells come from a worker; its box
    // is the same either way, so only its floor changes when they do.
    std::vector<float> provisionalSpans(double aspect) const;
    // Back to the grid layout, height and openings as built.
    void layOutOnGrid();
    RoomLayout layout() const { return bySize_ ? RoomLayout::Size : RoomLayout::Grid; }
    // On the size layout: whether every subfolder's bytes were the scan's
    // totals when the room was laid out (false: some were provisional).
    bool countedLayout() const { return counted_; }
    // On the size layout: whether the cells were made for a box of this
    // width over depth (a room whose parent was laid out again may have
    // another shape now).
    bool cellsMadeFor(double aspect) const { return std::fabs(double(aspect_) - aspect) <= 1e-6 * aspect; }
    // Entry k's cell on the size layout (subfolders first, then files),
    // units of half the width from the minimum corner, before any inset;
    // with `inset` the footprint: shrunk on all sides by that share of the
    // cell's shorter side in the world.
    void sizeCell(size_t entry, double inset, float& a0, float& a1, float& b0, float& b1) const;
    // File k's block on the size layout, local frame: the mesh stretched
    // over its footprint, kSizeBlockHeight tall, standing on the floor.
    FileBlock sizeBlock(size_t k) const;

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
    // After the height changed: the box again from its rectangle and top.
    void keepTopAndRectangle();
    // Detaches the room and every room below it: this one takes its whole
    // path as its own and no parent (its layout then needs nothing of the
    // parent's, whose openings no longer count it).
    void detach();

    DirEntryArray files_;              // the listing's files, one block each
    DirEntryArray subfolders_;         // the listing's folders, one opening each
    const Room* parent_ = nullptr;     // not owned; null for a room built from a path
    const char* name_ = nullptr;       // a child's name in parent_'s listing, else ownPath_
    std::unique_ptr<char[]> ownPath_;  // the whole path (ends with "/") when built from one or detached
    std::vector<Portal> portals_;      // creation order; drawn newest first
    Vector3 minCorner_;                // world units
    Vector3 maxCorner_;                // world units
    Vector3 centre_;                   // world units
    float height_ = 0.0f;              // world units; fits beside the corners
    float gridHeight_ = 0.0f;          // height_ on the grid layout, as built
    // Size layout: per entry (subfolders, then files) its cell, 4 floats
    // (a0, a1, b0, b1); empty on the grid. Footprints (openings, blocks)
    // are worked out from a cell and aspect_ as they are asked for.
    std::vector<float> cells_;
    float aspect_ = 1.0f;       // width over depth when the cells were made
    bool bySize_ = false;       // on the size layout
    bool counted_ = false;      // size layout from the scan's totals only
    Room* nextRoom_ = nullptr;  // registry link, not owned
    bool detached_ = false;     // its folder (or one above) was found gone
    uint32_t opening_ = 0;      // its opening's index in parent_'s; 0 without a parent
};
