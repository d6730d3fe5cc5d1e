// Room: one folder shown as a box hanging below its parent's floor. Building
// it lists the folder once and lays out everything it will ever show: an
// opening in the floor per subfolder, a block per file, four walls and the
// floor. Its panels and blocks live in a local frame in which the box is the
// cube -1..+1; drawing maps that frame onto the box.
//
// A whole tree's rooms stay in memory, so a room keeps little: its listing
// (names in one block), its openings, its box. A block's place follows from
// its index in the listing and its style is the Scene's, so blocks are laid
// out as they are drawn; the panels are the Scene's, the same for every
// room; and a room under an opening keeps no path of its own, only its
// parent, whose listing holds its name.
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
#include "world/Panel.h"
#include "world/Portal.h"

class DirectoryReader;
class Frustum;
class Scene;
class ViewVolume;
struct ConvexPolygon;
struct ScreenRect;
struct VisibleRegion;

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
    // folder through reader; it does not register itself with the scene,
    // which must outlive it (the room draws the Scene's panels).
    Room(const std::string& path, DirectoryReader& reader, const Vector3& boundsMin, const Vector3& boundsMax,
         Scene& scene);
    // The room of parent's subfolder `opening` (an index into its
    // subfolders() and portals()); its path is the parent's and the name.
    // The parent must outlive it, as the Scene's registry ensures.
    Room(const Room& parent, size_t opening, DirectoryReader& reader, const Vector3& boundsMin,
         const Vector3& boundsMax, Scene& scene);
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

    // The Scene's registry link; only the registry sets it.
    Room* nextRoom() const { return nextRoom_; }
    void setNextRoom(Room* room) { nextRoom_ = room; }

    // Draws the child rooms behind the visible openings (building them on
    // first sight), the floor with the openings cut out through the stencil
    // when displayFlags.portalStencil is on, the walls and the blocks. The
    // modelview maps world units to the eye on entry and is the same on return.
    void draw(const Frustum& frustum, Scene& scene, DirectoryReader& reader);

    // The same picture, drawing and building only what can show: a child
    // room only when its opening covers a pixel of `region` (or its column
    // may show there by another path), and with GL's scissor set to the
    // region's bounds. The modelview is the one `view` was made from.
    // Every child drawn narrowed to its opening adds to `slits` the pixels
    // where the hair-thin seams of its box could let the eye through.
    void drawVisible(const ViewVolume& view, const VisibleRegion& region, Scene& scene, DirectoryReader& reader,
                     std::vector<ScreenRect>& slits);

    // Draws again, inside the rectangles rects[first, last) only, every
    // built room whose column may show there (the rooms seen through
    // seams). Drawing a room twice leaves the same pixels. rects grows as a
    // stack.
    void drawThroughSlits(const ViewVolume& view, std::vector<ScreenRect>& rects, size_t first, size_t last,
                          Scene& scene);

    // The height of the floor's plane, world units.
    float floorZ() const { return minCorner_.z; }
    // True when the point lies above the floor, over the floor's rectangle.
    bool columnHoldsAbove(const Vector3& point) const;

    // A block's size as drawn: its own, or under the size mode scaled by its
    // file's bytes. index counts in storage order.
    float shownBlockSize(size_t index) const;
    // The world-unit box the drawn block can cover (the mesh spans half its
    // size across x and z and its full size either way along y).
    void blockBounds(size_t index, Vector3& lo, Vector3& hi) const;

    // The walls alone, as seen from outside between the rooms below a floor
    // the near plane has cut away (Scene::drawBelowCut), in rect; the seams
    // along the box's edges go to `slits` for the seam pass. Returns how
    // many walls the frame's depth read showed hidden (none sent).
    int drawOutsideWalls(Scene& scene, const ViewVolume& view, const ScreenRect& rect,
                         std::vector<ScreenRect>& slits) const;
    const DirEntryArray& files() const { return files_; }
    // One per opening, in the same order.
    const DirEntryArray& subfolders() const { return subfolders_; }
    // Storage order is creation order; the list (drawing) order is the reverse.
    const std::vector<Portal>& portals() const { return portals_; }
    std::vector<Portal>& portals() { return portals_; }
    // The blocks as drawing places them, one per file in listing order,
    // made on each call (the room keeps none); drawn newest first.
    std::vector<FileBlock> blocks() const;
    const Panel& panel(int index) const;
    // The four walls and the floor of a room's local cube in the given
    // style, in PanelIndex order: the same for every room.
    static std::array<Panel, PanelCount> facePanels(uint32_t displayList, uint32_t texture, uint16_t colourIndex);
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

    // The scene's frame moves every box (Scene::moveToFrame). placeBox puts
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
    // The stencil-cut floor, the walls and the blocks; with a view, blocks
    // that cover no pixel centre of `rect` are left out.
    // scissorRegion: when set, GL's scissor is set first, for rect within
    // that region (scissorFor); null leaves it as the caller set it.
    void drawSurfaces(Scene& scene, const ViewVolume* view, const ScreenRect& rect,
                      const ScreenRect* scissorRegion) const;
    PixelBox scissorFor(const ViewVolume& view, const ScreenRect& rect, const ScreenRect& region, bool marks) const;
    // zCentre and zHalf: the part of the box's height the panel is drawn
    // over (the whole box by default), world units. True when the frame's
    // depth read shows the panel hidden: nothing of it was sent.
    bool drawPanel(Scene& scene, const ViewVolume* view, const ScreenRect& rect, int index) const;
    bool drawPanel(Scene& scene, const ViewVolume* view, const ScreenRect& rect, int index, double zCentre,
                   double zHalf) const;
    // The walls in `order`; returns how many of them were hidden (drawPanel).
    int drawCutWalls(Scene& scene, const ViewVolume* view, const ScreenRect& rect, float zLow, float zHigh,
                     const std::array<int, 4>& order) const;
    // The walls whose outer side faces `eye` first: seen from outside, the
    // others lie behind them but at their seams, and drawn after them their
    // hidden fragments fail the depth test, which costs the rasterizer less
    // than drawing them (a tenth of the straight-down frame between the
    // rooms below a cut floor).
    std::array<int, 4> wallsFacingFirst(const Vector3& eye) const;
    static constexpr std::array<int, 4> kWallsInOrder = {WallMinX, WallMaxX, WallMaxY, WallMinY};
    size_t drawBlocks(Scene& scene, const ViewVolume* view, const ScreenRect& rect) const;
    ScreenRect cutAwayBetweenOpenings(const ViewVolume& view, const ConvexPolygon& cutAway) const;
    void addSeamSlits(const ViewVolume& view, const ScreenRect& clip, std::vector<ScreenRect>& slits) const;

    DirEntryArray files_;              // the listing's files, one block each
    DirEntryArray subfolders_;         // the listing's folders, one opening each
    const Room* parent_ = nullptr;     // not owned; null for a room built from a path
    const char* name_ = nullptr;       // a child's name in parent_'s listing, else ownPath_
    std::unique_ptr<char[]> ownPath_;  // the whole path (ends with "/") when built from one
    const Scene* scene_;               // not owned: style, block mesh and panels
    std::vector<Portal> portals_;      // creation order; drawn newest first
    Vector3 minCorner_;                // world units
    Vector3 maxCorner_;                // world units
    Vector3 centre_;                   // world units
    float height_ = 0.0f;              // world units; fits beside the corners
    Room* nextRoom_ = nullptr;         // registry link, not owned
};
