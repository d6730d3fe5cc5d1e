// RoomPainter: draws one room and, through its openings, the rooms below
// it: the floor with the openings cut out through the stencil, the walls,
// the blocks. Either all of it (the draw-everything frame) or only what can
// cover a pixel of the view, building the rooms that come into sight
// through the scene's RoomTree. It holds only the vertex buffer its block
// batches are filled in: styles, GL state and the frame's bookkeeping are
// the Scene's, so one is made where it is needed.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "geometry/ScreenRect.h"
#include "geometry/Vector3.h"

class DirectoryReader;
class Frustum;
class Panel;
class Portal;
class Room;
class Scene;
class ViewVolume;
struct ConvexPolygon;
struct VisibleRegion;

class RoomPainter {
public:
    explicit RoomPainter(Scene& scene) : scene_(scene) {}

    // Draws the child rooms behind the visible openings (building them on
    // first sight), the floor with the openings cut out through the stencil
    // when the portalStencil option is on, the walls and the blocks. The modelview maps
    // world units to the eye on entry and is the same on return.
    void draw(Room& room, const Frustum& frustum, DirectoryReader& reader);

    // The same picture, drawing and building only what can show: a child
    // room only when its opening covers a pixel of `region` (or its column
    // may show there by another path), and with GL's scissor set to the
    // region's bounds. The modelview is the one `view` was made from.
    // Every child drawn narrowed to its opening adds to `slits` the pixels
    // where the hair-thin seams of its box could let the eye through.
    void drawVisible(Room& room, const ViewVolume& view, const VisibleRegion& region, DirectoryReader& reader,
                     std::vector<ScreenRect>& slits);

    // Draws again, inside the rectangles rects[first, last) only, every
    // built room from `room` down whose column may show there (the rooms
    // seen through seams). Drawing a room twice leaves the same pixels.
    // rects grows as a stack.
    void drawThroughSlits(const Room& room, const ViewVolume& view, std::vector<ScreenRect>& rects, size_t first,
                          size_t last);

    // The walls alone, as seen from outside between the rooms below a floor
    // the near plane has cut away (Scene::drawBelowCut), in rect; the seams
    // along the box's edges go to `slits` for the seam pass. Returns how
    // many walls the frame's depth read showed hidden (none sent).
    int drawOutsideWalls(const Room& room, const ViewVolume& view, const ScreenRect& rect,
                         std::vector<ScreenRect>& slits);

    // One panel of the room's local cube as it is, and one block, each
    // through the Scene's caches (the caller has set up the local frame).
    // asSquare: the panel's square as two triangles, not its mesh (the size
    // layout's rooms).
    void drawWholePanel(const Panel& panel, bool asSquare = false);
    void drawBlock(const Vector3& position, float size);
    // The opening's rectangle as one quad in world units, for marking it in
    // the stencil.
    static void drawStencilQuad(const Portal& portal);

private:
    // The stencil-cut floor, the walls and the blocks; with a view, blocks
    // that cover no pixel centre of `rect` are left out.
    // scissorRegion: when set, GL's scissor is set first, for rect within
    // that region (scissorFor); null leaves it as the caller set it.
    void drawSurfaces(const Room& room, const ViewVolume* view, const ScreenRect& rect,
                      const ScreenRect* scissorRegion);
    PixelBox scissorFor(const Room& room, const ViewVolume& view, const ScreenRect& rect, const ScreenRect& region,
                        bool marks) const;
    // zCentre and zHalf: the part of the box's height the panel is drawn
    // over (the whole box by default), world units. True when the frame's
    // depth read shows the panel hidden: nothing of it was sent.
    bool drawPanel(const Room& room, const ViewVolume* view, const ScreenRect& rect, int index);
    bool drawPanel(const Room& room, const ViewVolume* view, const ScreenRect& rect, int index, double zCentre,
                   double zHalf);
    // The walls in `order`; returns how many of them were hidden (drawPanel).
    int drawCutWalls(const Room& room, const ViewVolume* view, const ScreenRect& rect, float zLow, float zHigh,
                     const std::array<int, 4>& order);
    // The walls whose outer side faces `eye` first: seen from outside, the
    // others lie behind them but at their seams, and drawn after them their
    // hidden fragments fail the depth test, which costs the rasterizer less
    // than drawing them.
    static std::array<int, 4> wallsFacingFirst(const Room& room, const Vector3& eye);
    size_t drawBlocks(const Room& room, const ViewVolume* view, const ScreenRect& rect);
    size_t drawSizeBlocks(const Room& room, const ViewVolume* view, const ScreenRect& rect);
    static ScreenRect cutAwayBetweenOpenings(const Room& room, const ViewVolume& view, const ConvexPolygon& cutAway);
    static void addSeamSlits(const Room& room, const ViewVolume& view, const ScreenRect& clip,
                             std::vector<ScreenRect>& slits);

    // Blocks sent to the driver in one draw.
    static constexpr size_t kBatchBlocks = 256;

    Scene& scene_;
    // One batch of blocks as a vertex array (texture coordinates, then
    // position, per vertex), filled and drawn in the room's local frame;
    // sized on the first batched room and reused for every room after it.
    // A batch is drawn before the next room's is filled.
    std::vector<float> batch_;
};
